#include "pack/symtab.h"

#include <cstdio>
#include <cstring>

#include "common/ctype.h"
#include "common/diag.h"
#include "format/layout.h"
#include "pack/context.h"

namespace {

constexpr int MAX_CALC_NAME = 32;  // longest calculator name
constexpr int BASE_AREA = 28;      // abbreviation work area
constexpr int KEY_BUFFER = sizeof(SymbolNode::key);

unsigned char fold(unsigned char c) { return static_cast<unsigned char>(ctype_lower(static_cast<char>(c))); }

/// First character of a calculator name ('[' is calculator code 0x5B).
bool is_name_start(unsigned char c) {
  return ctype_is_upper(c) || ctype_is_lower(c) || c == '_' || c == '[' || c == '.';
}

/// Later character of a calculator name.
bool is_name_char(unsigned char c) {
  return ctype_is_digit(c) || ctype_is_upper(c) || ctype_is_lower(c) || c == '_' || c == '[';
}

/// Tree key of `name` for `mode` into `key` (at least KEY_BUFFER bytes).
void build_key(const char* name, SymbolCase mode, char* key) {
  int n = static_cast<int>(std::strlen(name));
  if (n > MAX_CALC_NAME) n = MAX_CALC_NAME;
  for (int i = 0; i < n; i++) key[i] = layout_name_key(static_cast<unsigned char>(name[i]));
  key[n] = ' ';
  for (int i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    key[n + 1 + i] = static_cast<char>(mode == SymbolCase::FOLD ? fold(c) : c);
  }
  key[2 * n + 1] = '\0';
}

/// Byte-wise comparison of two keys; the case-insensitive mode ignores the
/// case of A-Z (a folded key is already in lower case).
int compare_keys(const char* a, const char* b, SymbolCase mode) {
  if (mode != SymbolCase::INSENSITIVE) return std::strcmp(a, b);  // strcmp orders the bytes as unsigned char too
  for (;; a++, b++) {
    unsigned char x = fold(static_cast<unsigned char>(*a));
    unsigned char y = fold(static_cast<unsigned char>(*b));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

bool same_source_name(const std::string& owner, const char* name, SymbolCase mode) {
  if (mode == SymbolCase::SENSITIVE) return owner == name;
  std::size_t i = 0;
  for (; i < owner.size() && name[i] != '\0'; i++) {
    if (fold(static_cast<unsigned char>(owner[i])) != fold(static_cast<unsigned char>(name[i]))) return false;
  }
  return i == owner.size() && name[i] == '\0';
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

/// Start of the word that ends before position `p`, or -1.
int word_start(const char* name, int p) {
  if (p <= 0) return -1;
  if (name[p - 1] == '_' || name[p - 1] == '.') {
    while (p > 0 && (name[p - 1] == '_' || name[p - 1] == '.')) p--;
    if (p == 0) return -1;
  }
  unsigned char c = static_cast<unsigned char>(name[p - 1]);
  if (ctype_is_digit(c)) {
    while (p > 0 && ctype_is_digit(name[p - 1])) p--;
  } else if (ctype_is_upper(c)) {
    while (p > 0 && ctype_is_upper(name[p - 1])) p--;
  } else if (ctype_is_lower(c)) {
    while (p > 0 && ctype_is_lower(name[p - 1])) p--;
    if (p > 0 && ctype_is_upper(name[p - 1])) p--;
  } else {
    p--;
  }
  return p;
}

/// The abbreviation work area: a front part growing up and a back part growing
/// down, with `room` free bytes between them.
struct FillArea {
  char bytes[BASE_AREA];
  int front = 0;
  int room = BASE_AREA;
};

void fill_front(FillArea* area, const char* text, int k) {
  int n = k < area->room ? k : area->room;
  std::memcpy(area->bytes + area->front, text, n);
  area->front += n;
  area->room -= n;
}

void fill_back(FillArea* area, const char* text, int k) {
  int n = k < area->room ? k : area->room;
  std::memcpy(area->bytes + area->front + area->room - n, text, n);
  area->room -= n;
}

/// Abbreviate a name longer than 28 characters into `out` (28 bytes):
/// head, initials of the middle words, last word.
void abbreviate(const char* name, int length, char* out) {
  FillArea area;
  fill_back(&area, "", 1);
  int last = word_start(name, length);
  if (last < 0 || word_start(name, last) < 0) {
    fill_front(&area, name, length);
  } else {
    char first = name[0];
    fill_front(&area, name, first == '_' || first == '.' || first == '[' ? 2 : 1);
    fill_front(&area, "__", 2);
    fill_back(&area, name + last, length - last);
    area.front--;
    area.room++;
    for (int p = word_start(name, last); p > 0; p = word_start(name, p)) {
      if (area.room >= 2) {
        fill_back(&area, "_", 1);
        fill_back(&area, name + p, 1);
      } else {
        if (area.room == 0) area.room = 2;
        fill_back(&area, "_", 1);
        break;
      }
    }
  }
  if (area.room != 0) {
    std::memmove(area.bytes + area.front, area.bytes + area.front + area.room, BASE_AREA - area.front - area.room);
  }
  std::memcpy(out, area.bytes, BASE_AREA);
}

bool is_legal_name(const char* name, int length) {
  if (length > MAX_CALC_NAME || !is_name_start(static_cast<unsigned char>(name[0]))) return false;
  for (int i = 1; i < length; i++) {
    if (!is_name_char(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

SymbolNode* map_name(SymbolTable* table, const char* source_name, const SourcePosition& where) {
  int length = static_cast<int>(std::strlen(source_name));
  bool claimed = false;
  if (is_legal_name(source_name, length)) {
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
  // Base name plus "_%03d": 28 characters, 4 for the counter, terminator.
  char candidate[BASE_AREA + 5];
  if (length <= BASE_AREA) {
    std::memcpy(candidate, source_name, length + 1);
  } else {
    abbreviate(source_name, length, candidate);
  }
  int base_length = static_cast<int>(std::strlen(candidate));
  if (!is_name_start(static_cast<unsigned char>(candidate[0]))) candidate[0] = '[';
  for (int i = 1; i < base_length; i++) {
    if (!is_name_char(static_cast<unsigned char>(candidate[i]))) candidate[i] = '[';
  }
  for (int i = 0; i < 1000; i++) {
    std::snprintf(candidate + base_length, 5, "_%03d", i);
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

SymbolTable* symtab_new(SymbolCase mode) {
  SymbolTable* table = new SymbolTable;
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
