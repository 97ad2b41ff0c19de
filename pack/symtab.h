// srcpack's symbols: an AVL tree keyed by calculator name, symbol IDs, and the
// mapping of source names to unique calculator-legal names.
#pragma once
#include <memory>
#include <string>

struct SourcePosition;

struct SymbolNode {
  const char* calc_name = nullptr;  // points into key, after its first space
  std::string source_name;          // owner's source name
  bool claimed = false;             // source_name is set
  int id = 0;
  char key[66] = {};  // tree key: length map, space, name
  SymbolNode* left = nullptr;
  SymbolNode* right = nullptr;
  short left_height = 0;
  short right_height = 0;
};

/// How the symbols of one file are told apart.
enum class SymbolCase {
  SENSITIVE,    // 'OP1' and 'op1' are two symbols
  INSENSITIVE,  // one symbol, named as first written
  FOLD,         // one symbol, named in lower case
};

/// The symbol case the dialect flags ask for (-I over -i over the default).
SymbolCase symtab_case_for(unsigned flags);

struct SymbolTable {
  SymbolCase mode = SymbolCase::SENSITIVE;
  int next_id = 0;
  SymbolNode* root = nullptr;
  bool limit_reported = false;  // "too many symbols" said once per file
};

/// Releases a table and its symbols.
void symtab_free(SymbolTable* table);
/// The owner of a table: it is released with its owner.
struct SymbolTableFree {
  void operator()(SymbolTable* table) const { symtab_free(table); }
};
using SymbolTablePtr = std::unique_ptr<SymbolTable, SymbolTableFree>;

SymbolTablePtr symtab_new(SymbolCase mode);
/// The symbol of `source_name` (already in calculator codes), created on first
/// use; null for an empty name, or when no ID or unique name can be given
/// (after a message).
SymbolNode* symtab_map_name(SymbolTable* table, const char* source_name, const SourcePosition& where);
int symtab_next_id(const SymbolTable* table);
void symtab_walk(const SymbolTable* table, void (*callback)(SymbolNode*, void*), void* context);
