#include "core/file_url.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "core/utf.h"

// The parser below follows the URL parser of the WHATWG URL Standard step by
// step, with the states a file URL can pass through; its names (file slash
// state, path start state, shorten the path, ...) are the Standard's, so that
// each step can be checked against it. Validation errors that do not stop
// the parser are not reported: a reference either parses or it does not.

namespace picrelink {
namespace {

// Stands for the end of the input; no code point has this value.
constexpr char32_t kEof = 0x110000;
constexpr char32_t kReplacement = 0xFFFD;

bool IsAsciiAlpha(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool IsAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAsciiAlphanumeric(char32_t c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }
char32_t AsciiLower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 0x20 : c; }

int HexValue(char32_t c) {
  if (IsAsciiDigit(c)) return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return -1;
}

// UTF-16 as code points. A lone surrogate becomes U+FFFD, as it does when a
// browser turns a string into a URL.
std::u32string CodePointsOf(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back(kReplacement);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u16string Utf16Of(std::u32string_view codePoints) {
  std::u16string out;
  for (const char32_t c : codePoints) AppendUtf16(out, c);
  return out;
}

// ---- Percent-encoding ----

// Which code points a component writes as %XX (UTF-8 bytes, upper-case hex).
// Every set holds the controls and everything above "~".
bool InControlSet(char32_t c) { return c < 0x20 || c > 0x7E; }
bool InFragmentSet(char32_t c) {
  return InControlSet(c) || std::u32string_view(U" \"<>`").find(c) != std::u32string_view::npos;
}
// The query of a file URL (like that of http and the other schemes with a
// host that browsers know) also escapes "'".
bool InQuerySet(char32_t c) {
  return InControlSet(c) || std::u32string_view(U" \"#<>'").find(c) != std::u32string_view::npos;
}
bool InPathSet(char32_t c) {
  return InControlSet(c) ||
         std::u32string_view(U" \"#<>?^`{}").find(c) != std::u32string_view::npos;
}

void AppendEncoded(std::u16string& out, char32_t c, bool (*inSet)(char32_t)) {
  if (!inSet(c)) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  std::u16string units;
  AppendUtf16(units, c);
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  for (const char byte : ToUtf8(units)) {
    const auto b = static_cast<uint8_t>(byte);
    out += {u'%', kHex[b >> 4], kHex[b & 0xF]};
  }
}

// "%XY" becomes the byte XY; a "%" without two hex digits stays.
std::string PercentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(char32_t(text[i + 1])) >= 0 &&
        HexValue(char32_t(text[i + 2])) >= 0) {
      out.push_back(static_cast<char>(HexValue(char32_t(text[i + 1])) * 16 +
                                      HexValue(char32_t(text[i + 2]))));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// ---- IPv4 hosts ----

std::vector<std::u32string_view> SplitOnDots(std::u32string_view text) {
  std::vector<std::u32string_view> pieces;
  size_t start = 0;
  for (size_t dot = text.find(U'.'); dot != std::u32string_view::npos;
       dot = text.find(U'.', start)) {
    pieces.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// One dotted number: decimal, octal after a leading "0", hex after "0x".
// Values past 2^32 are held at 2^32: they make the address fail anyway.
std::optional<uint64_t> ParseIpv4Number(std::u32string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t radix = 10;
  if (text.size() >= 2 && text[0] == U'0' && (text[1] == U'x' || text[1] == U'X')) {
    radix = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == U'0') {
    radix = 8;
    text.remove_prefix(1);
  }
  uint64_t value = 0;
  for (const char32_t c : text) {
    const int digit = HexValue(c);
    if (digit < 0 || static_cast<uint64_t>(digit) >= radix) return std::nullopt;
    value = std::min<uint64_t>(value * radix + static_cast<uint64_t>(digit), uint64_t{1} << 32);
  }
  return value;
}

// Whether the host is meant as an IPv4 address: its last label (a final
// empty one aside) is a number.
bool EndsInANumber(std::u32string_view host) {
  std::vector<std::u32string_view> labels = SplitOnDots(host);
  if (labels.back().empty()) {
    if (labels.size() == 1) return false;
    labels.pop_back();
  }
  const std::u32string_view last = labels.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), IsAsciiDigit)) return true;
  return ParseIpv4Number(last).has_value();
}

// "1.2.3.4", and the shorter forms: "127.1", "0x7f000001".
std::optional<uint32_t> ParseIpv4(std::u32string_view host) {
  std::vector<std::u32string_view> texts = SplitOnDots(host);
  if (texts.back().empty() && texts.size() > 1) texts.pop_back();
  if (texts.size() > 4) return std::nullopt;
  std::vector<uint64_t> numbers;
  for (const std::u32string_view text : texts) {
    const std::optional<uint64_t> number = ParseIpv4Number(text);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  // Every number but the last is one byte; the last fills the bytes left.
  uint64_t address = numbers.back();
  if (address >= uint64_t{1} << (8 * (5 - numbers.size()))) return std::nullopt;
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<uint32_t>(address);
}

std::u16string SerializeIpv4(uint32_t address) {
  std::u16string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    for (const char c : std::to_string((address >> shift) & 0xFF)) out.push_back(char16_t(c));
    if (shift > 0) out.push_back(u'.');
  }
  return out;
}

// ---- IPv6 hosts ----

using Ipv6Address = std::array<uint16_t, 8>;

// The text between "[" and "]": up to eight hex pieces, one "::" for a run
// of zeros, and optionally a dotted IPv4 address for the last two pieces.
std::optional<Ipv6Address> ParseIpv6(std::u32string_view input) {
  Ipv6Address address{};
  size_t pieceIndex = 0;
  std::optional<size_t> compress;
  size_t pointer = 0;
  const auto at = [&](size_t i) { return i < input.size() ? input[i] : kEof; };
  if (at(0) == U':') {
    if (at(1) != U':') return std::nullopt;
    pointer = 2;
    compress = ++pieceIndex;
  }
  while (at(pointer) != kEof) {
    if (pieceIndex == 8) return std::nullopt;
    if (at(pointer) == U':') {
      if (compress) return std::nullopt;
      ++pointer;
      compress = ++pieceIndex;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    while (length < 4 && HexValue(at(pointer)) >= 0) {
      value = value * 16 + static_cast<unsigned>(HexValue(at(pointer)));
      ++pointer;
      ++length;
    }
    if (at(pointer) == U'.') {
      // The last 32 bits written as an IPv4 address.
      if (length == 0 || pieceIndex > 6) return std::nullopt;
      pointer -= length;
      int numbersSeen = 0;
      while (at(pointer) != kEof) {
        if (numbersSeen > 0) {
          if (at(pointer) != U'.' || numbersSeen >= 4) return std::nullopt;
          ++pointer;
        }
        if (!IsAsciiDigit(at(pointer))) return std::nullopt;
        std::optional<unsigned> number;
        while (IsAsciiDigit(at(pointer))) {
          const unsigned digit = at(pointer) - U'0';
          if (number == 0u) return std::nullopt;  // no leading zeros
          number = number ? *number * 10 + digit : digit;
          if (*number > 255) return std::nullopt;
          ++pointer;
        }
        address[pieceIndex] = static_cast<uint16_t>(address[pieceIndex] * 0x100 + *number);
        ++numbersSeen;
        if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
      }
      if (numbersSeen != 4) return std::nullopt;
      break;
    }
    if (at(pointer) == U':') {
      ++pointer;
      if (at(pointer) == kEof) return std::nullopt;
    } else if (at(pointer) != kEof) {
      return std::nullopt;
    }
    address[pieceIndex++] = static_cast<uint16_t>(value);
  }
  if (compress) {
    // Move the pieces after "::" to the end; zeros fill the gap.
    size_t swaps = pieceIndex - *compress;
    for (pieceIndex = 7; pieceIndex != 0 && swaps > 0; --pieceIndex, --swaps) {
      std::swap(address[pieceIndex], address[*compress + swaps - 1]);
    }
  } else if (pieceIndex != 8) {
    return std::nullopt;
  }
  return address;
}

// Lower-case hex without leading zeros; the first longest run of two or
// more zero pieces is written "::".
std::u16string SerializeIpv6(const Ipv6Address& address) {
  std::optional<size_t> compress;
  size_t longest = 1;
  for (size_t i = 0; i < 8;) {
    size_t run = 0;
    while (i + run < 8 && address[i + run] == 0) ++run;
    if (run > longest) {
      longest = run;
      compress = i;
    }
    i += run > 0 ? run : 1;
  }
  std::u16string out = u"[";
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  for (size_t i = 0; i < 8; ++i) {
    if (compress == i) {
      out += i == 0 ? u"::" : u":";
      i += longest - 1;
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (address[i] >> shift) & 0xF;
      if (digit == 0 && leading && shift > 0) continue;
      leading = false;
      out.push_back(kHex[digit]);
    }
    if (i != 7) out.push_back(u':');
  }
  out.push_back(u']');
  return out;
}

// ---- Server names outside ASCII ----
//
// A browser maps a name through the Unicode IDNA tables (UTS #46) before it
// writes it in ASCII. Only the mappings below are carried here: those that
// turn a name into ASCII (lower case, full-width and mathematical letters
// and digits, ignorable characters, the ideographic full stops) and the
// Chinese, Japanese and Korean letters that stay as they are. A name with
// any other character is rejected.

// Characters dropped from a name (soft hyphen, zero-width space, word
// joiner, variation selectors, zero-width no-break space, ...).
bool IsIgnoredInName(char32_t c) {
  return c == 0x00AD || c == 0x034F || (c >= 0x180B && c <= 0x180D) || c == 0x200B || c == 0x2060 ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF;
}

// Han ideographs, hiragana, katakana and Hangul syllables: valid in a name
// as they are, and never combining.
bool IsCjkLetter(char32_t c) {
  return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7A3);
}

// Mathematical bold, italic, script, ... letters (U+1D400..U+1D6A3, 13
// styles of A-Z a-z) read as plain letters. These code points in that range
// are unassigned: their letters live elsewhere (U+210E for italic h, ...).
std::optional<char32_t> MathematicalLetter(char32_t c) {
  static constexpr char32_t kUnassigned[] = {0x1D455, 0x1D49D, 0x1D4A0, 0x1D4A1, 0x1D4A3, 0x1D4A4,
                                             0x1D4A7, 0x1D4A8, 0x1D4AD, 0x1D4BA, 0x1D4BC, 0x1D4C4,
                                             0x1D506, 0x1D50B, 0x1D50C, 0x1D515, 0x1D51D, 0x1D53A,
                                             0x1D53F, 0x1D545, 0x1D547, 0x1D548, 0x1D549, 0x1D551};
  if (c < 0x1D400 || c > 0x1D6A3) return std::nullopt;
  if (std::find(std::begin(kUnassigned), std::end(kUnassigned), c) != std::end(kUnassigned)) {
    return std::nullopt;
  }
  return U'a' + (c - 0x1D400) % 52 % 26;
}

// Appends what c stands for in a server name; false for a character this
// parser cannot map.
bool MapNameCodePoint(char32_t c, std::u32string& out) {
  if (c < 0x80) {
    out.push_back(AsciiLower(c));
  } else if (IsIgnoredInName(c)) {
    // dropped
  } else if (c >= 0xFF01 && c <= 0xFF5E) {  // full-width "!" to "~"
    out.push_back(AsciiLower(c - 0xFEE0));
  } else if (c == 0x3002 || c == 0xFF61) {  // ideographic full stops
    out.push_back(U'.');
  } else if (const std::optional<char32_t> letter = MathematicalLetter(c)) {
    out.push_back(*letter);
  } else if (c >= 0x1D7CE && c <= 0x1D7FF) {  // mathematical digits, 5 styles
    out.push_back(U'0' + (c - 0x1D7CE) % 10);
  } else if (IsCjkLetter(c)) {
    out.push_back(c);
  } else {
    return false;
  }
  return true;
}

// Punycode (RFC 3492), the "xn--" form of a label.
constexpr uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr uint32_t kInitialBias = 72, kInitialN = 128;
constexpr uint32_t kMaxInt = 0xFFFFFFFF;

uint32_t AdaptBias(uint32_t delta, uint32_t numPoints, bool firstTime) {
  delta = firstTime ? delta / kDamp : delta / 2;
  delta += delta / numPoints;
  uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

uint32_t Threshold(uint32_t k, uint32_t bias) {
  return k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
}

char EncodeDigit(uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); }

// The label's ASCII characters, "-", then the others as base-36 digits.
std::optional<std::string> PunycodeEncode(std::u32string_view label) {
  std::string out;
  for (const char32_t c : label) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
  }
  const auto basicCount = static_cast<uint32_t>(out.size());
  uint32_t handled = basicCount;
  if (basicCount > 0) out.push_back('-');
  uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
  while (handled < label.size()) {
    char32_t m = kEof;
    for (const char32_t c : label) {
      if (c >= n && c < m) m = c;
    }
    if (m - n > (kMaxInt - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (const char32_t c : label) {
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      uint32_t q = delta;
      for (uint32_t k = kBase;; k += kBase) {
        const uint32_t t = Threshold(k, bias);
        if (q < t) break;
        out.push_back(EncodeDigit(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      out.push_back(EncodeDigit(q));
      bias = AdaptBias(delta, handled + 1, handled == basicCount);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

// The label that PunycodeEncode turns into text; nullopt for text that no
// label turns into, or that stands for a code point no label may hold.
std::optional<std::u32string> PunycodeDecode(std::string_view text) {
  const size_t delimiter = text.rfind('-');
  const size_t basicCount = delimiter == std::string_view::npos ? 0 : delimiter;
  std::u32string out;
  for (size_t i = 0; i < basicCount; ++i) out.push_back(static_cast<unsigned char>(text[i]));
  uint32_t n = kInitialN, i = 0, bias = kInitialBias;
  for (size_t in = basicCount > 0 ? basicCount + 1 : 0; in < text.size();) {
    const uint32_t oldI = i;
    uint32_t w = 1;
    for (uint32_t k = kBase;; k += kBase) {
      if (in >= text.size()) return std::nullopt;
      const char c = text[in++];
      const int value = c >= 'a' && c <= 'z'   ? c - 'a'
                        : c >= 'A' && c <= 'Z' ? c - 'A'
                        : c >= '0' && c <= '9' ? c - '0' + 26
                                               : -1;
      if (value < 0) return std::nullopt;
      const auto digit = static_cast<uint32_t>(value);
      if (digit > (kMaxInt - i) / w) return std::nullopt;
      i += digit * w;
      const uint32_t t = Threshold(k, bias);
      if (digit < t) break;
      if (w > kMaxInt / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    const auto length = static_cast<uint32_t>(out.size() + 1);
    bias = AdaptBias(i - oldI, length, oldI == 0);
    if (i / length > kMaxInt - n) return std::nullopt;
    n += i / length;
    i %= length;
    if (n < 0x80 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + i, n);
    ++i;
  }
  return out;
}

// A label given as "xn--..." (already in lower case): it must decode, to
// letters this parser knows that needed the encoding.
bool IsValidEncodedLabel(std::u32string_view label) {
  std::string ascii;
  for (const char32_t c : label.substr(4)) {
    if (c >= 0x80) return false;
    ascii.push_back(static_cast<char>(c));
  }
  const std::optional<std::u32string> decoded = PunycodeDecode(ascii);
  if (!decoded || decoded->substr(0, 4) == U"xn--" ||
      std::none_of(decoded->begin(), decoded->end(), IsCjkLetter)) {
    return false;
  }
  return std::all_of(decoded->begin(), decoded->end(), [](char32_t c) {
    const bool validAscii = c < 0x80 && c != U'.' && !(c >= U'A' && c <= U'Z');
    return validAscii || IsCjkLetter(c);
  });
}

// The ASCII form of a server name: lower case, with each label outside
// ASCII in its "xn--" form. nullopt when the name cannot be written so, or
// comes out empty.
std::optional<std::u32string> DomainToAscii(std::u32string_view domain) {
  std::u32string mapped;
  for (const char32_t c : domain) {
    if (!MapNameCodePoint(c, mapped)) return std::nullopt;
  }
  std::u32string out;
  const std::vector<std::u32string_view> labels = SplitOnDots(mapped);
  for (size_t i = 0; i < labels.size(); ++i) {
    const std::u32string_view label = labels[i];
    if (i > 0) out.push_back(U'.');
    if (label.substr(0, 4) == U"xn--") {
      if (!IsValidEncodedLabel(label)) return std::nullopt;
      out += label;
    } else if (std::all_of(label.begin(), label.end(), [](char32_t c) { return c < 0x80; })) {
      out += label;
    } else {
      const std::optional<std::string> encoded = PunycodeEncode(label);
      if (!encoded) return std::nullopt;
      out += U"xn--";
      out.append(encoded->begin(), encoded->end());
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// Code points no server name may hold (after its %XX escapes are decoded).
bool IsForbiddenInName(char32_t c) {
  return c <= 0x20 || c == 0x7F ||
         std::u32string_view(U"#%/:<>?@[\\]^|").find(c) != std::u32string_view::npos;
}

// The host of "file://host/...", serialized; nullopt when it is invalid.
std::optional<std::u16string> ParseHost(std::u16string_view text) {
  const std::u32string input = CodePointsOf(text);
  if (input.front() == U'[') {
    if (input.back() != U']') return std::nullopt;
    const std::optional<Ipv6Address> address =
        ParseIpv6(std::u32string_view(input).substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return SerializeIpv6(*address);
  }
  const std::u32string domain = CodePointsOf(FromUtf8(PercentDecode(ToUtf8(text))));
  const std::optional<std::u32string> ascii = DomainToAscii(domain);
  if (!ascii || std::any_of(ascii->begin(), ascii->end(), IsForbiddenInName)) return std::nullopt;
  if (EndsInANumber(*ascii)) {
    const std::optional<uint32_t> address = ParseIpv4(*ascii);
    if (!address) return std::nullopt;
    return SerializeIpv4(*address);
  }
  return Utf16Of(*ascii);
}

// ---- Paths ----

// "C:" or "C|".
bool IsWindowsDriveLetter(std::u16string_view s) {
  return s.size() == 2 && IsAsciiAlpha(s[0]) && (s[1] == u':' || s[1] == u'|');
}
bool IsNormalizedWindowsDriveLetter(std::u16string_view s) {
  return IsWindowsDriveLetter(s) && s[1] == u':';
}
// "C:" or "C|" alone or followed by "/", "\", "?" or "#".
bool StartsWithWindowsDriveLetter(std::u32string_view s) {
  return s.size() >= 2 && IsAsciiAlpha(s[0]) && (s[1] == U':' || s[1] == U'|') &&
         (s.size() == 2 || std::u32string_view(U"/\\?#").find(s[2]) != std::u32string_view::npos);
}

std::u16string AsciiLowered(std::u16string_view s) {
  std::u16string out;
  for (const char16_t c : s) out.push_back(static_cast<char16_t>(AsciiLower(c)));
  return out;
}
bool IsSingleDotSegment(std::u16string_view s) {
  const std::u16string lower = AsciiLowered(s);
  return lower == u"." || lower == u"%2e";
}
bool IsDoubleDotSegment(std::u16string_view s) {
  const std::u16string lower = AsciiLowered(s);
  return lower == u".." || lower == u".%2e" || lower == u"%2e." || lower == u"%2e%2e";
}

// ".." removes the last segment, but never a drive letter standing alone:
// "file:///C:/.." stays on C:.
void ShortenPath(std::vector<std::u16string>& path) {
  if (path.size() == 1 && IsNormalizedWindowsDriveLetter(path[0])) return;
  if (!path.empty()) path.pop_back();
}

// Leading and trailing controls and spaces go; tabs and newlines go wherever
// they are.
std::u32string Preprocess(std::u16string_view text) {
  const std::u32string input = CodePointsOf(text);
  size_t begin = 0, end = input.size();
  while (begin < end && input[begin] <= 0x20) ++begin;
  while (end > begin && input[end - 1] <= 0x20) --end;
  std::u32string out;
  for (size_t i = begin; i < end; ++i) {
    if (input[i] != U'\t' && input[i] != U'\n' && input[i] != U'\r') out.push_back(input[i]);
  }
  return out;
}

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kQuery,
  kFragment,
};

bool IsSlash(char32_t c) { return c == U'/' || c == U'\\'; }

}  // namespace

std::u16string FileUrl::Pathname() const {
  std::u16string out;
  for (const std::u16string& segment : path) out += u'/' + segment;
  return out;
}

std::u16string FileUrl::Href() const {
  std::u16string out = u"file://" + host + Pathname();
  if (query) out += u'?' + *query;
  if (fragment) out += u'#' + *fragment;
  return out;
}

std::optional<FileUrl> ParseFileUrl(std::u16string_view text, const FileUrl* base) {
  const std::u32string input = Preprocess(text);
  const auto size = static_cast<ptrdiff_t>(input.size());
  FileUrl url;
  State state = State::kSchemeStart;
  std::u16string buffer;
  // Each state sees the code point at pointer, then the end of input once; a
  // state that hands a code point on to the next state steps pointer back.
  for (ptrdiff_t pointer = 0;; ++pointer) {
    const char32_t c = pointer < size ? input[pointer] : kEof;
    const std::u32string_view rest =
        std::u32string_view(input).substr(static_cast<size_t>(std::min(pointer, size)));
    switch (state) {
      case State::kSchemeStart:
        if (IsAsciiAlpha(c)) {
          buffer.push_back(static_cast<char16_t>(AsciiLower(c)));
          state = State::kScheme;
        } else {
          state = State::kNoScheme;
          --pointer;
        }
        break;
      case State::kScheme:
        if (IsAsciiAlphanumeric(c) || c == U'+' || c == U'-' || c == U'.') {
          buffer.push_back(static_cast<char16_t>(AsciiLower(c)));
        } else if (c == U':') {
          // Another scheme, a Windows path ("D:\a.jpg" has scheme "d") among them.
          if (buffer != u"file") return std::nullopt;
          buffer.clear();
          state = State::kFile;
        } else {
          // Not a scheme after all: read the input again as relative.
          buffer.clear();
          state = State::kNoScheme;
          pointer = -1;
        }
        break;
      case State::kNoScheme:
        if (base == nullptr) return std::nullopt;
        state = State::kFile;
        --pointer;
        break;
      case State::kFile:
        if (IsSlash(c)) {
          state = State::kFileSlash;
        } else if (base != nullptr) {
          // "x", "?q", "#f" or nothing: what the base holds, changed from here.
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (c == U'?') {
            url.query = u"";
            state = State::kQuery;
          } else if (c == U'#') {
            url.fragment = u"";
            state = State::kFragment;
          } else if (c != kEof) {
            url.query.reset();
            if (StartsWithWindowsDriveLetter(rest)) {
              url.path.clear();
            } else {
              ShortenPath(url.path);
            }
            state = State::kPath;
            --pointer;
          }
        } else {
          state = State::kPath;
          --pointer;
        }
        break;
      case State::kFileSlash:
        if (IsSlash(c)) {
          state = State::kFileHost;
        } else {
          // "/x": the base's host, and its drive letter unless x has one.
          if (base != nullptr) {
            url.host = base->host;
            if (!StartsWithWindowsDriveLetter(rest) && !base->path.empty() &&
                IsNormalizedWindowsDriveLetter(base->path[0])) {
              url.path.push_back(base->path[0]);
            }
          }
          state = State::kPath;
          --pointer;
        }
        break;
      case State::kFileHost:
        if (c == kEof || IsSlash(c) || c == U'?' || c == U'#') {
          --pointer;
          if (IsWindowsDriveLetter(buffer)) {
            // "file://C|/": no host; the drive letter in buffer starts the path.
            state = State::kPath;
          } else {
            if (!buffer.empty()) {
              std::optional<std::u16string> host = ParseHost(buffer);
              if (!host) return std::nullopt;
              url.host = *host == u"localhost" ? u"" : std::move(*host);
            }
            buffer.clear();
            state = State::kPathStart;
          }
        } else {
          AppendUtf16(buffer, c);
        }
        break;
      case State::kPathStart:
        state = State::kPath;
        if (!IsSlash(c)) --pointer;
        break;
      case State::kPath:
        if (c == kEof || IsSlash(c) || c == U'?' || c == U'#') {
          if (IsDoubleDotSegment(buffer)) {
            ShortenPath(url.path);
            if (!IsSlash(c)) url.path.emplace_back();
          } else if (IsSingleDotSegment(buffer)) {
            if (!IsSlash(c)) url.path.emplace_back();
          } else {
            if (url.path.empty() && IsWindowsDriveLetter(buffer)) buffer[1] = u':';
            url.path.push_back(buffer);
          }
          buffer.clear();
          if (c == U'?') {
            url.query = u"";
            state = State::kQuery;
          } else if (c == U'#') {
            url.fragment = u"";
            state = State::kFragment;
          }
        } else {
          AppendEncoded(buffer, c, InPathSet);
        }
        break;
      case State::kQuery:
        if (c == U'#') {
          url.fragment = u"";
          state = State::kFragment;
        } else if (c != kEof) {
          AppendEncoded(*url.query, c, InQuerySet);
        }
        break;
      case State::kFragment:
        if (c != kEof) AppendEncoded(*url.fragment, c, InFragmentSet);
        break;
    }
    if (pointer == size) break;
  }
  return url;
}

namespace {

// The code point of the valid UTF-8 sequence at bytes[i] and its length;
// length 0 when no valid sequence starts there.
struct Utf8Sequence {
  char32_t codePoint;
  size_t length;
};

Utf8Sequence Utf8SequenceAt(std::string_view bytes, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(bytes[i + k]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return {0, 0};
  }
  if (i + length > bytes.size() || byte(1) < low || byte(1) > high) return {0, 0};
  char32_t codePoint = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return {0, 0};
    codePoint = (codePoint << 6) | (byte(k) & 0x3F);
  }
  return {codePoint, length};
}

bool IsEscapeAt(std::u16string_view text, size_t i) {
  return i + 2 < text.size() && text[i] == u'%' && HexValue(text[i + 1]) >= 0 &&
         HexValue(text[i + 2]) >= 0;
}

}  // namespace

std::u16string FileUrlPathDecoded(const FileUrl& url) {
  const std::u16string pathname = url.Pathname();
  std::u16string out;
  size_t i = 0;
  while (i < pathname.size()) {
    if (!IsEscapeAt(pathname, i)) {
      out.push_back(pathname[i++]);
      continue;
    }
    // A run of escapes decodes as one byte string: a character's UTF-8
    // bytes are separate escapes.
    std::string bytes;
    std::vector<size_t> escapeAt;
    for (; IsEscapeAt(pathname, i); i += 3) {
      escapeAt.push_back(i);
      bytes.push_back(
          static_cast<char>(HexValue(pathname[i + 1]) * 16 + HexValue(pathname[i + 2])));
    }
    for (size_t k = 0; k < bytes.size();) {
      const Utf8Sequence sequence = Utf8SequenceAt(bytes, k);
      if (sequence.length == 0) {
        out.append(pathname, escapeAt[k], 3);
        ++k;
      } else {
        AppendUtf16(out, sequence.codePoint);
        k += sequence.length;
      }
    }
  }
  return out;
}

}  // namespace picrelink
