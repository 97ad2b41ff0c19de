#include "pack/symtab.h"

#include <cstdio>
#include <cstring>

#include "common/ctype.h"
#include "common/diag.h"
#include "format/layout.h"
#include "format/symbol_names.h"
#include "pack/context.h"

namespace {

constexpr int KEY_BUFFER = sizeof(SymbolNode::key);

/// Tree key of `name` for `mode` into `key` (at least KEY_BUFFER bytes).
void build_key(const char* name, SymbolCase mode, char* key) {
  int n = static_cast<int>(std::strlen(name));
  if (n > SYMBOL_NAME_MAX) n = SYMBOL_NAME_MAX;
  for (int i = 0; i < n; i++) key[i] = layout_name_key(static_cast<unsigned char>(name[i]));
  key[n] = ' ';
  for (int i = 0; i < n; i++) {
    key[n + 1 + i] = mode == SymbolCase::FOLD ? ctype_lower(name[i]) : name[i];
  }
  key[2 * n + 1] = '\0';
}

/// Byte-wise comparison of two keys; the case-insensitive mode ignores the
/// case of A-Z (a folded key is already in lower case).
int compare_keys(const char* a, const char* b, SymbolCase mode) {
  if (mode != SymbolCase::INSENSITIVE) return std::strcmp(a, b);  // strcmp orders the bytes as unsigned char too
  return ctype_compare_ignoring_case(a, b);
}

bool same_source_name(const std::string& owner, const char* name, SymbolCase mode) {
  if (mode == SymbolCase::SENSITIVE) return owner == name;
  return ctype_equal_ignoring_case(owner, name);
}

void report_limit(SymbolTable* table, const SourcePosition& where) {
  if (table->limit_reported) return;
  table->limit_reported = true;
  DiagMute loud(false);  // the table is full whatever text was being read: said once, even then
  error_at(where, "too many symbols (at most %d in one file)", SYMBOL_ID_LIMIT);
}

void rotate_right(SymbolNode** link) {
  SymbolNode* p = *link;
  SymbolNode* q = p->left;
  p->left = q->right;
  p->left_height = q->right_height;
  q->right = p;
  q->right_height = static_cast<short>((p->left_height > p->right_height ? p->left_height : p->right_height) + 1);
  *link = q;
}

void rotate_left(SymbolNode** link) {
  SymbolNode* p = *link;
  SymbolNode* q = p->right;
  p->right = q->left;
  p->right_height = q->left_height;
  q->left = p;
  q->left_height = static_cast<short>((p->left_height > p->right_height ? p->left_height : p->right_height) + 1);
  *link = q;
}

/// AVL insertion of `key` below `link`; `*node` is the found or new node, null
/// when a new node would need an ID beyond the 14-bit range. True when the
/// subtree grew.
bool symtab_insert(SymbolTable* table, SymbolNode** link, const char* key, SymbolNode** node,
                   const SourcePosition& where) {
  SymbolNode* here = *link;
  if (here == nullptr) {
    if (table->next_id >= SYMBOL_ID_LIMIT) {
      report_limit(table, where);
      *node = nullptr;
      return false;
    }
    here = new SymbolNode;
    std::memcpy(here->key, key, std::strlen(key) + 1);
    here->calc_name = std::strchr(here->key, ' ') + 1;
    here->id = table->next_id++;
    *link = here;
    *node = here;
    return true;
  }
  int order = compare_keys(here->key, key, table->mode);
  if (order == 0) {
    *node = here;
    return false;
  }
  if (order < 0) {
    if (!symtab_insert(table, &here->right, key, node, where)) return false;
    here->right_height++;
    if (here->right_height <= here->left_height) return false;
    if (here->right_height == here->left_height + 1) return true;
    if (here->right->right_height < here->right->left_height) rotate_right(&here->right);
    rotate_left(link);
    return false;
  }
  if (!symtab_insert(table, &here->left, key, node, where)) return false;
  here->left_height++;
  if (here->left_height <= here->right_height) return false;
  if (here->left_height == here->right_height + 1) return true;
  if (here->left->left_height < here->left->right_height) rotate_left(&here->left);
  rotate_right(link);
  return false;
}

/// The node of `calc_name`, created when new; `*claimed` tells whether it now
/// belongs to `source_name` (it had no owner or the same one).
SymbolNode* symtab_claim(SymbolTable* table, const char* calc_name, const char* source_name, bool* claimed,
                         const SourcePosition& where) {
  char key[KEY_BUFFER];
  build_key(calc_name, table->mode, key);
  SymbolNode* node = nullptr;
  symtab_insert(table, &table->root, key, &node, where);
  *claimed = false;
  if (node == nullptr) return nullptr;
  if (!node->claimed) {
    node->source_name = source_name;
    node->claimed = true;
    *claimed = true;
  } else {
    *claimed = same_source_name(node->source_name, source_name, table->mode);
  }
  return node;
}

SymbolNode* map_name(SymbolTable* table, const char* source_name, const SourcePosition& where) {
  int length = static_cast<int>(std::strlen(source_name));
  bool claimed = false;
  if (symbol_name_is_legal(source_name, length)) {
    SymbolNode* node = symtab_claim(table, source_name, source_name, &claimed, where);
    if (node == nullptr || claimed) return node;
    // The legal name wins: its earlier owner got it by mapping and moves on to
    // another name, keeping its ID; the new owner takes a fresh ID.
    if (table->next_id >= SYMBOL_ID_LIMIT) {
      report_limit(table, where);
      return nullptr;
    }
    std::string old_owner = node->source_name;
    node->source_name = source_name;
    SymbolNode* moved = map_name(table, old_owner.c_str(), where);
    if (moved == nullptr) {
      node->source_name = old_owner;
      return nullptr;
    }
    int id = node->id;
    node->id = moved->id;
    moved->id = id;
    return node;
  }
  char candidate[SYMBOL_NAME_BUFFER];
  int base_length = symbol_name_base(source_name, length, candidate);
  for (int i = 0; i < SYMBOL_NAME_COUNTERS; i++) {
    symbol_name_set_counter(candidate, base_length, i);
    SymbolNode* node = symtab_claim(table, candidate, source_name, &claimed, where);
    if (node == nullptr || claimed) return node;
  }
  error("ERROR: can't generate a unique name for '%s'", source_name);
  return nullptr;
}

void walk_nodes(SymbolNode* node, void (*callback)(SymbolNode*, void*), void* context) {
  while (node != nullptr) {
    walk_nodes(node->left, callback, context);
    callback(node, context);
    node = node->right;
  }
}

void free_nodes(SymbolNode* node) {
  while (node != nullptr) {
    free_nodes(node->left);
    SymbolNode* right = node->right;
    delete node;
    node = right;
  }
}

}  // namespace

SymbolCase symtab_case_for(unsigned flags) {
  if (flags & DIALECT_FOLD_CASE) return SymbolCase::FOLD;
  if (flags & DIALECT_CASE_INSENSITIVE) return SymbolCase::INSENSITIVE;
  return SymbolCase::SENSITIVE;
}

SymbolTablePtr symtab_new(SymbolCase mode) {
  SymbolTablePtr table(new SymbolTable);
  table->mode = mode;
  return table;
}

SymbolNode* symtab_map_name(SymbolTable* table, const char* source_name, const SourcePosition& where) {
  if (source_name == nullptr || source_name[0] == '\0') return nullptr;
  return map_name(table, source_name, where);
}

int symtab_next_id(const SymbolTable* table) { return table->next_id; }

void symtab_walk(const SymbolTable* table, void (*callback)(SymbolNode*, void*), void* context) {
  walk_nodes(table->root, callback, context);
}

void symtab_free(SymbolTable* table) {
  if (table == nullptr) return;
  free_nodes(table->root);
  delete table;
}
