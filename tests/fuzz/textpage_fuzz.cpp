// Text pages: the input is every page file the text system asks for. Its
// kind says which page it stands for (a list page also serves as the UID
// name page); then every element is fetched, copied, filled in or evaluated
// as the screens do.
#include <cstdint>
#include <vector>

#include "fuzz/fuzzgame.h"
#include "text/textbuild.h"
#include "text/textref.h"

namespace {

std::vector<std::uint8_t> page;

// Whatever file number is asked for, the same bytes are given by address, so the page must not
// change during a run.
const std::vector<std::uint8_t>* Source(FileNum) { return &page; }

// Both ends are included. Each result is freed before the next fetch, so temporary strings do not
// pile up.
void Every(TextSystem& ts, int first, int last, TextRef (*fetch)(TextSystem&, TextRef)) {
  for (int e = first; e <= last; ++e) FreeTempString(ts, fetch(ts, static_cast<TextRef>(e)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Game();
  page.assign(data, data + size);
  SetTextFileSource(Source);
  TextSystem& ts = TEXTSYSTEM;
  // Header bytes count as 0 when the input is too short to hold them.
  const int kind = size > 0 ? data[0] : 0;
  const int params = size > 1 ? data[1] : 0;
  const int last = size > 2 ? data[2] : 0;
  auto run = [&](int p) {
    fuzz::Refused([&] {
      TextSystemInit(ts);
      const TextRef base = static_cast<TextRef>(p << 8);
      GetTextBlock(ts, base);
      switch (kind) {
        case TK_SNIP0:
          Every(ts, base, base + last, Snip0Text);
          break;
        case TK_SNIPN:
          for (int e = 0; e <= last; ++e) {
            TextRef args[TEXT_SNIPN_MAXPARAMS];
            // The arguments hold placeholders themselves, so inserted text that looks like a
            // parameter is tried as well.
            for (int i = 0; i < params && i < TEXT_SNIPN_MAXPARAMS; ++i) args[i] = TempString(ts, "%1%2");
            FreeTempString(ts, SnipNArray(ts, static_cast<TextRef>(base + e), params, args));
          }
          break;
        case TK_LIST:
          if (p == TEXTPAGE_UIDNAMES) {
            // 7 shares no factor with 256, so the 586 UIDs tried still take every low byte value.
            for (int uid = 0; uid <= 0xFFF; uid += 7) FreeTempString(ts, UIDText(ts, uid));
            break;
          }
          // The page number sets how many values are read: 0x1D gives indexes 0 to 2, 0x1A none,
          // so that page is only loaded.
          for (int e = 0; e <= last; ++e)
            for (int v = 0; v < p - 0x1A; ++v) TextListRef(ts, static_cast<TextRef>(base + e), v);
          break;
        case TK_SEQUENCE:
          for (int e = 0; e <= last && e <= 0x3C; ++e)
            FreeTempString(ts, VariableText(ts, static_cast<TextRef>(base + e)));
          break;
        default:
          break;
      }
    });
  };
  switch (kind) {
    case TK_SNIP0:
      run(0);
      break;
    case TK_SNIPN:
      run(params <= TEXT_SNIPN_MAXPARAMS ? 6 + params : 7);
      break;
    case TK_LIST: {
      // Low byte first: bytes 5 and 1 give 261. A count over the limit falls back on page 0x1A.
      const int values = size > 4 ? data[3] | data[4] << 8 : 0;
      run(values <= TEXT_LIST_MAXSIZE ? TextListPage(values) : 0x1A);
      run(TEXTPAGE_UIDNAMES);
      break;
    }
    case TK_SEQUENCE:
      run(TEXTPAGE_SEQUENCE);
      break;
    default:
      // An unknown kind only has its page loaded; the remainder keeps the number within 0 to
      // TEXTPAGE_LASTFILE.
      run(size > 1 ? data[1] % (TEXTPAGE_LASTFILE + 1) : 0);
      break;
  }
  SetTextFileSource(nullptr);
  return 0;
}
