// Resolving, evaluating and collecting the definitions of a whole file.
#include "incpack/resolve.h"

#include <cstdio>
#include <unordered_map>

#include "format/builtins.h"
#include "incpack/blocks.h"
#include "incpack/classify.h"

/// Give every reference of every definition its target: a definition of the
/// same name (the first one; without one of that exact spelling, the only
/// spelling that differs in case), else a builtin system equate.
void reader_resolve(Reader* r) {
  std::unordered_map<std::string, int> exact;
  std::unordered_map<std::string, int> folded;  // -1: spellings that differ only in case
  for (std::size_t i = 0; i < r->pending.size(); ++i) {
    const std::string& label = r->pending[i].label;
    if (!exact.emplace(label, static_cast<int>(i)).second) continue;
    auto [it, added] = folded.emplace(reader_lower(label), static_cast<int>(i));
    if (!added) it->second = -1;
  }
  for (ReaderPending& p : r->pending) {
    for (const std::string& name : p.expr.names) {
      int target = REF_UNKNOWN;
      long long value = 0;
      int kind = 0, builtin = 0;
      if (auto e = exact.find(name); e != exact.end()) {
        target = e->second;
      } else if (auto f = folded.find(reader_lower(name)); f != folded.end() && f->second >= 0) {
        target = f->second;
      } else if (builtin_find(name.c_str(), false, &kind, &builtin)) {
        target = REF_BUILTIN;
        value = builtin;
      }
      p.refs.push_back(target);
      p.ref_values.push_back(value);
    }
  }
}

static void reader_fail(Reader* r, ReaderPending* p, const std::string& text) {
  p->state = PENDING_FAILED;
  if (p->define) ++r->part.skipped;  // text to substitute after all
  else reader_error(r, p->line, text);
}

/// Compute the value of pending definition `d` once its references have theirs.
static void reader_compute(Reader* r, int d) {
  ReaderPending& p = r->pending[d];
  if (p.state == PENDING_FAILED) return;
  if (p.fixed) {
    p.state = PENDING_DONE;
    return;
  }
  std::vector<long long> values(p.refs.size());
  for (std::size_t k = 0; k < p.refs.size(); ++k) {
    const std::string& name = p.expr.names[k];
    int t = p.refs[k];
    if (t == REF_UNKNOWN)
      return reader_fail(r, &p, "unknown name '" + name + "' in the value of '" + p.label + "'");
    if (t == REF_BUILTIN) {
      values[k] = p.ref_values[k];
    } else if (r->pending[t].state != PENDING_DONE) {
      return reader_fail(r, &p,
                         "the value of '" + p.label + "' uses '" + name + "', which has no value (line " +
                             std::to_string(r->pending[t].line) + ")");
    } else {
      values[k] = r->pending[t].value;
    }
  }
  std::string error;
  if (!incexpr_eval(p.expr, values, &p.value, &error))
    return reader_fail(r, &p, "cannot compute the value of '" + p.label + "': " + error);
  p.state = PENDING_DONE;
}

/// Every definition in dependency order, without recursion: a reference
/// chain may be as long as the file.
void reader_evaluate(Reader* r) {
  struct Frame {
    int d;
    std::size_t next;
  };
  std::vector<Frame> stack;
  for (std::size_t start = 0; start < r->pending.size(); ++start) {
    if (r->pending[start].state != PENDING_NEW) continue;
    r->pending[start].state = PENDING_ACTIVE;
    stack.push_back({static_cast<int>(start), 0});
    while (!stack.empty()) {
      Frame& f = stack.back();
      ReaderPending& p = r->pending[f.d];
      if (f.next < p.refs.size()) {
        int t = p.refs[f.next++];
        if (t < 0) continue;
        if (r->pending[t].state == PENDING_NEW) {
          r->pending[t].state = PENDING_ACTIVE;
          stack.push_back({t, 0});
        } else if (r->pending[t].state == PENDING_ACTIVE) {
          // A cycle: from t's frame up to this one.
          std::size_t from = stack.size();
          while (stack[from - 1].d != t) --from;
          --from;
          for (std::size_t k = from; k < stack.size(); ++k) {
            std::string path;
            for (std::size_t j = 0; j <= stack.size() - from; ++j)
              path += (j ? " -> " : "") + r->pending[stack[from + (k - from + j) % (stack.size() - from)].d].label;
            ReaderPending& member = r->pending[stack[k].d];
            if (member.state != PENDING_FAILED)
              reader_fail(r, &member, "the value of '" + member.label + "' refers to itself: " + path);
          }
        }
        continue;
      }
      int d = f.d;
      stack.pop_back();
      reader_compute(r, d);
    }
  }
}

/// "1170h": four hexadecimal digits, and a leading 0 before a letter.
static std::string reader_hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, value >= 0xA000 ? "%05Xh" : "%04Xh", value);
  return text;
}

/// The computed definitions in input order: a name defined again with another
/// value keeps its first, values are checked against 16 bits, names that
/// cannot be stored are reported.
void reader_collect(Reader* r) {
  std::unordered_map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < r->pending.size(); ++i) {
    const ReaderPending& p = r->pending[i];
    if (p.state != PENDING_DONE) continue;
    unsigned bits = static_cast<unsigned>(static_cast<unsigned long long>(p.value) & 0xFFFF);
    auto [it, added] = first.emplace(p.label, i);
    if (!added) {
      const ReaderPending& old = r->pending[it->second];
      if ((static_cast<unsigned long long>(old.value) & 0xFFFF) != bits) {
        reader_warning(r, p.line, "'%s' was defined at line %lld with another value; the first definition is used",
                       p.label.c_str(), old.line);
        continue;
      }
    }
    if (p.value < -32768 || p.value > 65535) {
      reader_warning(r, p.line, "value %lld does not fit in 16 bits; stored as %s", p.value,
                     reader_hex(bits).c_str());
    }
    // A name that cannot be stored still counts as a definition read, as it
    // always has: a file of only such names writes an empty library.
    bool stored = true;
    if (!incpack_name_storable(p.label)) {
      reader_warning(r, p.line, INC_NAME_TOO_SHORT, p.label.c_str());
      stored = false;
    }
    r->part.definitions.push_back({p.label, p.value, p.line, stored});
  }
}
