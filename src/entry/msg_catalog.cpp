// The message catalog: every diagnostic the library can print, named by its
// index. The number of an entry is always its index plus one; it is derived
// here, never written by hand. Entries that this build never prints keep a
// generated placeholder text so that every printed entry stays at its index.
#include "entry/diag.h"

namespace qvn {

namespace {

struct known_text {
  int32_t index;
  int32_t kind;
  const char* text;
};

// The entries the library prints. Kind 4 is the default; the kind is kept for
// the message library's sake and the printer does not read it.
constexpr known_text k_known[] = {
    {0, 4, "\n"},
    {6, 4, "Orvex QVN ERROR: Parameter %d was incorrect on entry to %s."},
    {7, 4, "Orvex QVN INTERNAL ERROR: Condition %d detected in function %s."},
    {8, 4, "Orvex QVN INTERNAL ERROR: Insufficient workspace available in function %s."},
    {9, 4, "Orvex QVN ERROR: Incompatible optional parameters on entry to %s."},
    {760, 2, "Orvex QVN FATAL ERROR: memory allocation error."},
    {1089, 1, "Orvex QVN INTERNAL ERROR: Not enough work memory in function %s"},
    {1210, 4,
     "Orvex QVN FATAL ERROR: This system does not meet the minimum requirements for use of the "
     "Orvex(R) Quvenar."},
    {1211, 4,
     "The processor must support the Orvex(R) Streaming SIMD 2 Extensions (Orvex(R) SSE2) "
     "instructions."},
    {1212, 4, "Orvex QVN INTERNAL ERROR: Issue accessing coprocessor %s."},
    {1213, 4, "Orvex QVN ERROR: CPU %d is not supported."},
    {1399, 1, "AO library failed to initialize!"},
    {1400, 1, "[QVN] [TKR --]   [AO Function] %s"},
    {1401, 1, "[QVN] [TKR %02d] [AO %s %s Time] %f seconds"},
    {1402, 1, "[QVN] [TKR %02d] [AO %s %s->%s Data] %llu bytes"},
    {1403, 4, "[QVN] [TKR --]   [AO %s Workdivision] %s"},
};

// Placeholder texts "QVN message <number>." for the entries not listed above;
// they hold no conversion, so a stray caller cannot misread its arguments.
constexpr int k_placeholder_len = 24;
struct placeholder_pool {
  char text[msg_catalog_size][k_placeholder_len];
};

constexpr placeholder_pool make_placeholders() {
  placeholder_pool p{};
  for (int32_t i = 0; i < msg_catalog_size; ++i) {
    const char prefix[] = "QVN message ";
    int n = 0;
    for (; prefix[n]; ++n) p.text[i][n] = prefix[n];
    char digits[8] = {};
    int d = 0;
    for (int32_t v = i + 1; v > 0; v /= 10) digits[d++] = static_cast<char>('0' + v % 10);
    while (d > 0) p.text[i][n++] = digits[--d];
    p.text[i][n++] = '.';
    p.text[i][n] = '\0';
  }
  return p;
}

constexpr placeholder_pool k_placeholders = make_placeholders();

struct catalog_table {
  msg_catalog_entry entry[msg_catalog_size];
};

constexpr catalog_table make_catalog() {
  catalog_table t{};
  for (int32_t i = 0; i < msg_catalog_size; ++i)
    t.entry[i] = {k_placeholders.text[i], i + 1, 4};
  for (const known_text& k : k_known) t.entry[k.index] = {k.text, k.index + 1, k.kind};
  return t;
}

constexpr catalog_table k_catalog = make_catalog();

static_assert(k_catalog.entry[0].number == 1 && k_catalog.entry[1412].number == 1413,
              "numbers follow the indices");

}  // namespace

const msg_catalog_entry* msg_catalog_get(int32_t index) {
  if (index < 0 || index >= msg_catalog_size) return nullptr;
  return &k_catalog.entry[index];
}

}  // namespace qvn
