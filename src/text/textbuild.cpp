/*
 * Builds strings at run time in heap memory and keeps each pointer in a slot of an indirect page,
 * so that page and slot together form its TextRef. A null slot is a free one: allocation takes the
 * lowest null slot, and freeing sets it back to null. Substitution and number formatting work out
 * the length first, then fill a temporary string of that size. SnipNArray and AllocPermText copy
 * the text of the refs they consume before freeing them, so a temporary ref is dead once passed
 * in.
 */
#include "text/textbuild.h"

#include <cstring>

#include "general/settings.h"
#include "general/winerror.h"
#include "text/textint.h"

namespace {

char* CopyOf(const char* text, std::size_t length) {
  char* s = new char[length + 1];
  std::memcpy(s, text, length);
  s[length] = '\0';
  return s;
}

// Copies text with each marker replaced by its parameter's text, into out
// when it is given; returns the length either way, so that the result is
// allocated to what is actually written (a text may leave out a marker, and
// a parameter may be shorter than its marker).
std::size_t Substitute(const char* t, int n, const char* const* ptext, const std::size_t* plen, char* out) {
  std::size_t len = 0;
  bool done = false;  // with one parameter only its first marker counts
  // The length grows even without a buffer, so the measuring and the writing pass agree on the
  // size.
  auto emit = [&](const char* s, std::size_t k) {
    if (out) std::memcpy(out + len, s, k);
    len += k;
  };
  for (std::size_t i = 0; t[i];) {
    if (t[i] == '%' && !done) {
      int k = 0, mlen = 0;
      const char d = t[i + 1];
      if (d >= '1' && d <= '9') {
        k = d - '0';
        mlen = 2;
      } else if (d == '0' && n > 9 && t[i + 2]) {
        k = static_cast<unsigned char>(t[i + 2]) - 37;  // "%00" names parameter 11
        mlen = 3;
      }
      // A marker outside 1 to n falls through and is copied as plain characters: with n = 3, "%5"
      // stays "%5".
      if (mlen && k >= 1 && k <= n) {
        emit(ptext[k - 1], plen[k - 1]);
        i += mlen;
        done = n == 1;
        continue;
      }
    }
    emit(t + i, 1);
    ++i;
  }
  if (out) out[len] = '\0';
  return len;
}

const char* OrdinalEnding(std::uint32_t u) {
  if (Settings.locale[0] == 10000) return ".";
  const std::uint32_t last = u % 10, tens = (u / 10) % 10;
  // The tens digit is tested first, so 11, 12 and 112 get "th", while 21 (tens 2, last 1) gets
  // "st".
  if (tens == 1 || last == 0 || last > 3) return "th";
  return last == 1 ? "st" : last == 2 ? "nd" : "rd";
}

}  // namespace

TextRef AllocTempString(TextSystem& ts, std::size_t size, char** memory) {
  TextIndirectBlock* b = ts.temporarypage;
  int i = 0;
  while (i < 256 && b->textstarters[i]) ++i;
  if (i >= TEXT_TEMPSTRINGS)
    FATAL_MSG(TEXT_SRC, "%s", "(i<50)&&(\"Over 50 temporary strings... can handle 250 but want limmit.\")");
  // One byte at least, because the terminator is written at once; the slot then holds a valid
  // empty text until the caller fills it.
  char* s = new char[size ? size : 1];
  s[0] = '\0';
  b->textstarters[i] = s;
  *memory = s;
  return static_cast<TextRef>(TextBuildMIN + i);
}

void FreeTempString(TextSystem& ts, TextRef ref) {
  if (TextPageOf(ref) != TEXTPAGE_BUILD) return;
  // A reference to the slot itself, so that clearing it makes the element available again. A
  // second free of the same ref deletes null and does nothing.
  char*& s = ts.temporarypage->textstarters[ref & 0xFF];
  delete[] s;
  s = nullptr;
}

TextRef TempString(TextSystem& ts, const char* text) {
  const std::size_t length = std::strlen(text);
  char* s;
  const TextRef ref = AllocTempString(ts, length + 1, &s);
  std::memcpy(s, text, length + 1);
  return ref;
}

TextRef TypedText(TextSystem& ts, const char* typed) {
  std::size_t length = 0;
  // Counts the doubled backslashes beforehand: A\B counts 4 and gets 5 bytes with its terminator.
  for (const char* p = typed; *p != 0; ++p) length += *p == '\\' ? 2 : 1;
  char* s;
  const TextRef ref = AllocTempString(ts, length + 1, &s);
  for (const char* p = typed; *p != 0; ++p) {
    *s++ = *p;
    if (*p == '\\') *s++ = '\\';
  }
  *s = 0;
  return ref;
}

TextRef Snip0ToTemp(TextSystem& ts, TextBlock* block, TextRef ref) {
  return TempString(ts, SnipElement(ts, block, ref));
}

TextRef SnipNArray(TextSystem& ts, TextRef ref, int n, const TextRef* params) {
  TextBlock* block = CheckSnipN(ts, ref, n);
  // Parameters lie on resident pages, so the text of ref stays where it is
  // while they are read and the result is built.
  const char* t = SnipElement(ts, block, ref);
  const char* ptext[TEXT_SNIPN_MAXPARAMS] = {};
  std::size_t plen[TEXT_SNIPN_MAXPARAMS] = {};
  ASSERT_FATAL(n >= 0 && n <= TEXT_SNIPN_MAXPARAMS, TEXT_SRC);
  for (int k = 0; k < n; ++k) {
    ptext[k] = TextOfRef(ts, params[k]);
    plen[k] = std::strlen(ptext[k]);
  }
  char* out;
  // The result takes its slot while temporary parameters still hold theirs, so one more slot must
  // be free.
  const TextRef result = AllocTempString(ts, Substitute(t, n, ptext, plen, nullptr) + 1, &out);
  Substitute(t, n, ptext, plen, out);
  // Freed only now, since ptext points into the parameters' own memory during both passes.
  for (int k = 0; k < n; ++k) FreeTempString(ts, params[k]);
  return result;
}

// Only style 4 reads value as signed; the others print the same 32 bits as unsigned. The sign is
// not counted in width: -42 with width 5 and style 4 gives '-', three spaces and "42", six
// characters in all.
TextRef NumberText(TextSystem& ts, std::int32_t value, int width, int style) {
  char sign = 0;
  std::uint32_t u = static_cast<std::uint32_t>(value);
  if (style == 4) {
    sign = value < 0 ? '-' : '+';
    // Negating as unsigned also holds for the lowest 32-bit value, which has no positive int32
    // counterpart.
    if (value < 0) u = 0u - u;
  }
  char digits[10];
  int nd = 0;
  // Digits are gathered lowest first and written out backwards below. The nd == 0 test makes zero
  // yield one digit, and ten places hold the largest 32-bit value.
  for (std::uint32_t v = u; nd == 0 || v; v /= 10) digits[nd++] = static_cast<char>('0' + v % 10);
  const int fill = width > nd ? width - nd : 0;
  const char* ending = style == 3 ? OrdinalEnding(u) : "";
  const std::size_t endlen = std::strlen(ending);

  char* s;
  const TextRef ref = AllocTempString(ts, (sign ? 1 : 0) + fill + nd + endlen + 1, &s);
  char* p = s;
  if (sign) *p++ = sign;
  std::memset(p, style == 2 ? '0' : ' ', fill);  // any other style pads as style 0
  p += fill;
  while (nd) *p++ = digits[--nd];
  std::memcpy(p, ending, endlen + 1);
  return ref;
}

// The first call with a zero pageWord claims a page and stores its base there, such as 0xC200 for
// page 0xC2; later calls with that word fill the same page.
TextRef AllocPermText(TextSystem& ts, TextRef ref, TextRef& pageWord) {
  if (pageWord == 0) {
    int p = TEXTPAGE_PERMFIRST;
    while (p <= TEXTPAGE_PERMLAST && ts.indirect[p - TEXTPAGE_BUILD].lastelement != TEXT_PERMFREE) ++p;
    if (p > TEXTPAGE_PERMLAST) FATAL_MSG(TEXT_SRC, "Run out of permanent text pages... aggghhh!!!");
    ts.indirect[p - TEXTPAGE_BUILD].lastelement = TEXT_PERMINUSE;
    pageWord = static_cast<TextRef>(p << 8);
  }
  TextBlock* block = ts.pages[TextPageOf(pageWord)];
  if (!block || block->kind != TK_INDIRECT)
    FATAL_MSG(TEXT_SRC, "Trying to free a perm text whichisn't on a permanent page! (%04X)", pageWord);
  TextIndirectBlock* page = static_cast<TextIndirectBlock*>(block);
  int c = 0;
  while (c < 256 && page->textstarters[c]) ++c;
  // lastelement serves twice: as the page's free or in-use mark, and here as the highest slot
  // index accepted.
  if (c > page->lastelement)
    FATAL_MSG(TEXT_SRC, "%s",
              "(i<=permpage->lastelement)&&(\"Over 50 permanent strings on 1 page unexpected. Can increase "
              "to 250.\")");
  const char* text = TextOfRef(ts, ref);
  page->textstarters[c] = CopyOf(text, std::strlen(text));
  FreeTempString(ts, ref);
  return static_cast<TextRef>((pageWord & 0xFF00) + c);
}

// Empties one slot but leaves the page claimed, even when its last string goes; FreePermPage gives
// the page back.
void FreePermText(TextSystem& ts, TextRef ref) {
  const int pageNum = TextPageOf(ref);
  TextBlock* block = ts.pages[pageNum];
  if (!block || block->kind != TK_INDIRECT || pageNum == TEXTPAGE_BUILD)
    FATAL_MSG(TEXT_SRC, "Trying to free a perm text whichisn't on a permanent page! (%04X)", ref);
  char*& s = static_cast<TextIndirectBlock*>(block)->textstarters[ref & 0xFF];
  if (!s) FATAL_MSG(TEXT_SRC, "Trying to free a perm text whichis already free! (%04X)", ref);
  delete[] s;
  s = nullptr;
}

void FreePermPage(TextSystem& ts, TextRef& pageWord) {
  if (pageWord == 0) return;
  const int pageNum = TextPageOf(pageWord);
  // The word comes from a sheet; anything but a permanent page would be another block.
  if (pageNum < TEXTPAGE_PERMFIRST || pageNum > TEXTPAGE_PERMLAST)
    FATAL_MSG(TEXT_SRC, "Trying to free a perm text whichisn't on a permanent page! (%04X)", pageWord);
  // Clearing the owner's word makes its next AllocPermText claim a page afresh.
  pageWord = 0;
  TextIndirectBlock& page = ts.indirect[pageNum - TEXTPAGE_BUILD];
  page.lastelement = TEXT_PERMFREE;
  for (char*& s : page.textstarters) {
    delete[] s;
    s = nullptr;
  }
}
