// The definitions of a reading, awaiting their values: each name they use
// given its target, the values computed in dependency order, and the
// computed definitions collected with the messages about them.
#pragma once
#include <string>
#include <vector>

#include "incpack/expr.h"

struct Reader;

/// A definition read, awaiting its value.
struct ReaderPending {
  std::string label;
  long long line = 0;
  bool define = false;  // from #define: a value that cannot be computed makes it text
  bool fixed = false;   // a simple equate value, taken as read
  long long value = 0;
  IncExpr expr;
  std::vector<int> refs;  // per name: a pending index, REF_BUILTIN or REF_UNKNOWN
  std::vector<long long> ref_values;
  int state = 0;  // PENDING_*
};

enum { REF_BUILTIN = -1, REF_UNKNOWN = -2 };
enum { PENDING_NEW, PENDING_ACTIVE, PENDING_DONE, PENDING_FAILED };

/// Give every reference of every definition its target.
void reader_resolve(Reader* r);
/// Compute every definition in dependency order.
void reader_evaluate(Reader* r);
/// The computed definitions in input order into the reading's part.
void reader_collect(Reader* r);
