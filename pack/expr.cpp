#include "pack/expr.h"

#include <new>

namespace {

// Freed nodes wait here for the next ones: a line builds and frees a few dozen,
// so after the first lines a node costs no call to the allocator. Sanitizer
// builds give every node its own allocation, so that they see each use after
// free.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool CACHE_NODES = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool CACHE_NODES = false;
#else
constexpr bool CACHE_NODES = true;
#endif
#else
constexpr bool CACHE_NODES = true;
#endif

struct FreeNode {
  FreeNode* next;
};
static_assert(sizeof(ExprNode) >= sizeof(FreeNode) && alignof(ExprNode) >= alignof(FreeNode));

FreeNode* free_nodes = nullptr;

/// Take the whole tree of `root` apart without recursion and without memory:
/// a left child is rotated up until the top node has none, and then the top
/// node goes, leaving its right subtree as the next top.
void free_tree(ExprPtr root) {
  while (root) {
    if (root->left) {
      ExprPtr child = std::move(root->left);
      root->left = std::move(child->right);
      child->right = std::move(root);
      root = std::move(child);
    } else {
      ExprPtr next = std::move(root->right);
      root.reset();
      root = std::move(next);
    }
  }
}

}  // namespace

void* ExprNode::operator new(std::size_t size) {
  if (CACHE_NODES && free_nodes != nullptr && size == sizeof(ExprNode)) {
    FreeNode* node = free_nodes;
    free_nodes = node->next;
    return node;
  }
  return ::operator new(size);
}

void ExprNode::operator delete(void* node) noexcept {
  if (!CACHE_NODES) {
    ::operator delete(node);
    return;
  }
  free_nodes = new (node) FreeNode{free_nodes};
}

#include "format/expr_code.h"

ExprNode::~ExprNode() {
  if (left) free_tree(std::move(left));
  if (right) free_tree(std::move(right));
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

ExprPtr expr_new_register(int code) { return expr_new_left(EX_REGISTER, expr_new_value(EX_SMALL, code % 64)); }

ExprPtr copy_expr(const ExprNode* node) {
  if (node == nullptr) return nullptr;
  ExprPtr copy = expr_new(node->kind);
  copy->text = node->text;
  copy->value = node->value;
  copy->symbol = node->symbol;
  copy->double_quoted = node->double_quoted;
  // List chains lean to the right: copy them in a loop, recursing only left.
  copy->left = copy_expr(node->left.get());
  ExprNode* tail = copy.get();
  for (const ExprNode* source = node->right.get(); source != nullptr; source = source->right.get()) {
    tail->right = expr_new(source->kind);
    tail = tail->right.get();
    tail->text = source->text;
    tail->value = source->value;
    tail->symbol = source->symbol;
    tail->double_quoted = source->double_quoted;
    tail->left = copy_expr(source->left.get());
  }
  return copy;
}
