/*
 * Decodes and escapes HTML character references in UTF-16 text. Referenced turns the body between
 * "&" and ";" into one code point: from a decimal or hex number, from the five ASCII names, or
 * from the Latin-1 table, where the index plus 0xA0 is the character. DecodeHtmlReferences looks
 * for a ";" close behind each "&" and replaces the reference only when Referenced gives a nonzero
 * result; it can also record, for every output unit, where its source ends. EscapeForAttribute
 * escapes every quotation mark, and uses MayBeginReference to escape only those "&"s a page could
 * read as a reference.
 */
#include "relocation/references/html_references.h"

#include <array>
#include <string_view>

#include "core/utf.h"

namespace picrelink {
namespace {

// The named references of Latin-1, U+00A0 to U+00FF in order.
constexpr std::array<std::u16string_view, 96> kLatin1Names = {
    u"nbsp",   u"iexcl",  u"cent",   u"pound",  u"curren", u"yen",    u"brvbar", u"sect",
    u"uml",    u"copy",   u"ordf",   u"laquo",  u"not",    u"shy",    u"reg",    u"macr",
    u"deg",    u"plusmn", u"sup2",   u"sup3",   u"acute",  u"micro",  u"para",   u"middot",
    u"cedil",  u"sup1",   u"ordm",   u"raquo",  u"frac14", u"frac12", u"frac34", u"iquest",
    u"Agrave", u"Aacute", u"Acirc",  u"Atilde", u"Auml",   u"Aring",  u"AElig",  u"Ccedil",
    u"Egrave", u"Eacute", u"Ecirc",  u"Euml",   u"Igrave", u"Iacute", u"Icirc",  u"Iuml",
    u"ETH",    u"Ntilde", u"Ograve", u"Oacute", u"Ocirc",  u"Otilde", u"Ouml",   u"times",
    u"Oslash", u"Ugrave", u"Uacute", u"Ucirc",  u"Uuml",   u"Yacute", u"THORN",  u"szlig",
    u"agrave", u"aacute", u"acirc",  u"atilde", u"auml",   u"aring",  u"aelig",  u"ccedil",
    u"egrave", u"eacute", u"ecirc",  u"euml",   u"igrave", u"iacute", u"icirc",  u"iuml",
    u"eth",    u"ntilde", u"ograve", u"oacute", u"ocirc",  u"otilde", u"ouml",   u"divide",
    u"oslash", u"ugrave", u"uacute", u"ucirc",  u"uuml",   u"yacute", u"thorn",  u"yuml",
};

// The character a reference's body (between "&" and ";") stands for; 0 for
// none.
char32_t Referenced(std::u16string_view body) {
  // A numeric body needs "#" and at least one unit after it. A lone "#" falls through to the name
  // compares, matches none, and so gives 0.
  if (body.size() >= 2 && body[0] == u'#') {
    const bool hex = body[1] == u'x' || body[1] == u'X';
    const std::u16string_view digits = body.substr(hex ? 2 : 1);
    // Eight digits at most keep the accumulator within char32_t: "FFFFFFFF" is the largest value.
    // "#x" alone leaves no digits and is rejected.
    if (digits.empty() || digits.size() > 8) return 0;
    char32_t value = 0;
    for (const char16_t c : digits) {
      int digit = -1;
      if (c >= u'0' && c <= u'9') digit = c - u'0';
      if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
      if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
      if (digit < 0) return 0;
      value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    // Zero, values above U+10FFFF and surrogates are not characters, so the reference stays as
    // written. For example, "#x26" gives 2*16+6 = 38, which is "&".
    const bool character = value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    return character ? value : 0;
  }
  if (body == u"amp") return u'&';
  if (body == u"lt") return u'<';
  if (body == u"gt") return u'>';
  if (body == u"quot") return u'"';
  if (body == u"apos") return u'\'';
  for (size_t i = 0; i < kLatin1Names.size(); ++i) {
    // The table runs in code point order: "copy" at index 9 gives 0xA0+9 = 0xA9.
    if (body == kLatin1Names[i]) return static_cast<char32_t>(0xA0 + i);
  }
  return 0;
}

bool IsAsciiAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The names a page reads without ";" too, beyond those of Latin-1.
constexpr std::array<std::u16string_view, 10> kOtherBareNames = {
    u"amp", u"lt", u"gt", u"quot", u"AMP", u"LT", u"GT", u"QUOT", u"COPY", u"REG"};

}  // namespace

bool MayBeginReference(std::u16string_view text, size_t at) {
  // Precondition: text[at] is the "&", so at+1 is at most text.size(). A trailing "&" leaves rest
  // empty, and the result is false.
  const std::u16string_view rest = text.substr(at + 1);
  if (rest.starts_with(u'#')) return true;
  size_t letters = 0;
  while (letters < rest.size() && IsAsciiAlnum(rest[letters])) ++letters;
  // Any run of letters and digits closed by ";" counts, known name or not. An "&" followed
  // directly by ";" does not.
  if (letters > 0 && letters < rest.size() && rest[letters] == u';') return true;
  for (const std::u16string_view name : kLatin1Names) {
    if (rest.starts_with(name)) return true;
  }
  for (const std::u16string_view name : kOtherBareNames) {
    if (rest.starts_with(name)) return true;
  }
  return false;
}

std::u16string EscapeForAttribute(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'"') {
      out += u"&quot;";
    } else if (text[i] == u'&' && MayBeginReference(text, i)) {
      out += u"&amp;";
    } else {
      out += text[i];
    }
  }
  return out;
}

std::u16string DecodeHtmlReferences(std::u16string_view text,
                                    std::basic_string<uint32_t>* rawEnds) {
  // No name is longer than six letters, no number than "#x" and eight digits.
  constexpr size_t kLongestBody = 10;
  std::u16string out;
  out.reserve(text.size());
  if (rawEnds != nullptr) rawEnds->clear();
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u'&') {
      // Only the nearest ";" is tried. For example, "&#x1F600;" has a body of 8 units, which is
      // within kLongestBody.
      const size_t end = text.find(u';', i + 1);
      if (end != std::u16string_view::npos && end - i - 1 <= kLongestBody) {
        const char32_t c = Referenced(text.substr(i + 1, end - i - 1));
        if (c != 0) {
          const size_t before = out.size();
          // A code point above U+FFFF is written as a surrogate pair, so two output units come
          // from one reference.
          AppendUtf16(out, c);
          i = end + 1;
          // Every unit written for the reference gets the same raw end, just past its ";".
          if (rawEnds != nullptr) rawEnds->append(out.size() - before, static_cast<uint32_t>(i));
          continue;
        }
      }
    }
    // An unknown or too-long reference copies only its "&" and scanning resumes at the next unit,
    // so "&&amp;" decodes to "&&".
    out += text[i++];
    if (rawEnds != nullptr) rawEnds->push_back(static_cast<uint32_t>(i));
  }
  return out;
}

}  // namespace picrelink
