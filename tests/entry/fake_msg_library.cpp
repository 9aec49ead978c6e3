// A message library for the tests: a few texts, each showing one rule of how
// the printer takes (or refuses) a library text.
#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string text_of(uint32_t index) {
  switch (index) {
    case 6: return "Bibliothek: Parameter %d falsch in %s.\r\n";
    case 7: return "no line end";                           // refused: no "\r\n"
    case 9: return std::string(511, 'x') + "\r\n";          // the longest one taken
    case 10: return std::string(512, 'y') + "\r\n";         // one too long: refused
    case 1213: return "\r\n";                               // empty text: taken
    default: return "";
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) uint32_t qvn_msg_lookup(uint32_t id,
                                                                          uint32_t language,
                                                                          char* buf,
                                                                          uint32_t size) {
  if (language != 0x409 || id < 0x80000000u) return 0;
  std::string t = text_of(id - 0x80000000u);
  if (t.size() < size) std::memcpy(buf, t.c_str(), t.size() + 1);
  return static_cast<uint32_t>(t.size());
}
