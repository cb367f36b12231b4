// Text system tests: pages made by the text compiler (or by hand, for pages
// the compiler would refuse) served from memory, the headless backend, fatal
// errors that throw, and a fresh text system per test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "general/settings.h"
#include "general/winerror.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "textc.h"
#include "common/headlessworld.h"
#include "common/fataltext.h"

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnterHeadlessWorld("text", &root_);
    SettingsDefaults(Settings);
    Pages().clear();
    Asked().clear();
    SetTextFileSource(Serve);
    TextSystemInit(TEXTSYSTEM);
  }

  void TearDown() override {
    TextSystemInit(TEXTSYSTEM);  // gives back every built string
    SetTextFileSource(nullptr);
    Pages().clear();
    ResetFatalState();
    os::Stop();
    os::headless::Reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  static std::map<FileNum, std::vector<std::uint8_t>>& Pages() {
    static std::map<FileNum, std::vector<std::uint8_t>> pages;
    return pages;
  }
  // Every page file the text system asked for, in order.
  static std::vector<FileNum>& Asked() {
    static std::vector<FileNum> asked;
    return asked;
  }
  static const std::vector<std::uint8_t>* Serve(FileNum file) {
    Asked().push_back(file);
    auto it = Pages().find(file);
    return it == Pages().end() ? nullptr : &it->second;
  }

  // Compiles one source and serves its pages; the named TextRefs come from the header.
  void Compile(const std::string& source) {
    TextCompileResult r;
    ASSERT_TRUE(CompileTextSources({{"test.txt", source}}, r)) << (r.errors.empty() ? "" : r.errors[0]);
    for (std::size_t p = 0; p < r.pages.size(); ++p) Pages()[TextPageFile(static_cast<int>(p))] = r.pages[p];
    refs_.clear();
    // The header's lines: "constexpr std::uint16_t NAME = 0x1234;".
    const std::string lead = "constexpr std::uint16_t ";
    for (std::size_t at = r.header.find(lead); at != std::string::npos; at = r.header.find(lead, at + 1)) {
      const std::size_t name = at + lead.size();
      const std::size_t eq = r.header.find(" = 0x", name);
      const std::size_t semi = r.header.find(';', name);
      if (eq == std::string::npos || semi == std::string::npos || eq > semi) continue;
      refs_[r.header.substr(name, eq - name)] =
          static_cast<TextRef>(std::stoi(r.header.substr(eq + 3, semi - eq - 3), nullptr, 16));
    }
  }
  TextRef Ref(const std::string& name) {
    EXPECT_TRUE(refs_.count(name)) << name;
    return refs_[name];
  }

  // Hand-made pages, for what the compiler would never write.
  static void Put16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  static std::vector<std::uint8_t> SnipPage(int kind, int params, const std::vector<std::string>& texts) {
    std::vector<std::uint8_t> b(SNIP_TEXTAREA, 0);
    b[0] = static_cast<std::uint8_t>(kind);
    b[1] = static_cast<std::uint8_t>(params);
    b[2] = static_cast<std::uint8_t>(texts.size() - 1);
    for (std::size_t e = 0; e < texts.size(); ++e) {
      Put16(b, SNIP_OFFSETS + 2 * e, static_cast<int>(b.size() - SNIP_TEXTAREA));
      b.insert(b.end(), texts[e].begin(), texts[e].end());
      b.push_back(0);
    }
    return b;
  }
  static std::vector<std::uint8_t> SeqPage(const std::vector<std::vector<TextRef>>& lists) {
    std::vector<std::uint8_t> b(SEQ_LISTAREA, 0);
    b[0] = TK_SEQUENCE;
    b[2] = static_cast<std::uint8_t>(lists.size() - 1);
    for (std::size_t e = 0; e < lists.size(); ++e) {
      Put16(b, SEQ_STARTS + 2 * e, static_cast<int>((b.size() - SEQ_LISTAREA) / 2));
      for (TextRef r : lists[e]) b.insert(b.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(r >> 8)});
      b.insert(b.end(), {0xFF, 0xFF});
    }
    return b;
  }

  // The fatal text of fn, or "" when it returns.
  static std::string FatalText(const std::function<void()>& fn) { return FatalTextOf(fn); }

  // The text of a built string, freed as a printer would free it.
  static std::string Take(TextRef ref) {
    std::string s = TextOfRef(TEXTSYSTEM, ref);
    FreeTempString(TEXTSYSTEM, ref);
    return s;
  }
  static int TempStringsInUse() {
    int n = 0;
    for (const char* s : TEXTSYSTEM.temporarypage->textstarters) n += s != nullptr;
    return n;
  }

  TextSystem& ts = TEXTSYSTEM;
  std::string root_;
  std::map<std::string, TextRef> refs_;
};
