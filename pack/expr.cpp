#include "pack/expr.h"

#include <vector>

ExprNode::~ExprNode() {
  // Unlink the children onto an explicit stack: a list of 100 000 items or a
  // long operator chain would otherwise recurse once per node.
  if (!left && !right) return;
  std::vector<ExprPtr> pending;
  if (left) pending.push_back(std::move(left));
  if (right) pending.push_back(std::move(right));
  while (!pending.empty()) {
    ExprPtr node = std::move(pending.back());
    pending.pop_back();
    if (node->left) pending.push_back(std::move(node->left));
    if (node->right) pending.push_back(std::move(node->right));
  }
}

ExprPtr expr_new(int kind) {
  ExprPtr node = std::make_unique<ExprNode>();
  node->kind = kind;
  return node;
}

ExprPtr expr_new_left(int kind, ExprPtr left) {
  ExprPtr node = expr_new(kind);
  node->left = std::move(left);
  return node;
}

ExprPtr expr_new_value(int kind, int value) {
  ExprPtr node = expr_new(kind);
  node->value = value;
  return node;
}

ExprPtr expr_new_register(int code) {
  return expr_new_left(0x96, expr_new_value(0xC0, code % 64));
}

ExprPtr copy_expr(const ExprNode* node) {
  if (node == nullptr) return nullptr;
  ExprPtr copy = expr_new(node->kind);
  copy->text = node->text;
  copy->value = node->value;
  copy->symbol = node->symbol;
  // List chains lean to the right: copy them in a loop, recursing only left.
  copy->left = copy_expr(node->left.get());
  ExprNode* tail = copy.get();
  for (const ExprNode* source = node->right.get(); source != nullptr; source = source->right.get()) {
    tail->right = expr_new(source->kind);
    tail = tail->right.get();
    tail->text = source->text;
    tail->value = source->value;
    tail->symbol = source->symbol;
    tail->left = copy_expr(source->left.get());
  }
  return copy;
}
