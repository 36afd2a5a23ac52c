#include "relocation/references/reference_spelling.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/file_url.h"
#include "core/find_unit.h"
#include "core/utf.h"
#include "relocation/references/html_references.h"
#include "relocation/references/reference_forms.h"
#include "relocation/references/reference_scan.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PICRELINK_SPELLING_SSE2 1
#endif

namespace picrelink {
namespace {

#ifdef _WIN32
constexpr bool kLocalPaths = false;  // every local path has a drive there
#else
constexpr bool kLocalPaths = true;
#endif

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

bool StartsFolded(std::u16string_view text, std::u16string_view lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    if (FoldAscii(text[i]) != lowerPrefix[i]) return false;
  }
  return true;
}

// Whether c ends a segment of a file URL's path: a separator, or "?" and
// "#", which end the path.
bool EndsSegment(char16_t c) { return IsSeparator(c) || c == u'?' || c == u'#'; }

bool IsTabOrLineBreak(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r'; }

// A drive at the start of a file URL's path, as a page reads it there: a
// letter, ":" or "|" (file:///D|/a is D:), and a separator. bar: "|".
bool UrlDriveAt(std::u16string_view text, bool& bar) {
  if (text.size() < 3 || !IsLetter(text[0]) || !IsSeparator(text[2])) return false;
  bar = text[1] == u'|';
  return text[1] == u':' || bar;
}

// A local POSIX path at the start of text: "/" and no second "/" or "\"
// (which would make a host, as in //cdn.example/a.jpg; a page drops tabs
// and line breaks between them), nor a drive written with "|" (a page
// reads /C|/a as C:).
bool LocalAt(std::u16string_view text) {
  if (!kLocalPaths || text.size() < 2 || text[0] != u'/') return false;
  size_t next = 1;
  while (next < text.size() && IsTabOrLineBreak(text[next])) ++next;
  if (next == text.size() || IsSeparator(text[next]) || text[next] == u'"') return false;
  return !(IsLetter(text[1]) && text.size() > 2 && text[2] == u'|' &&
           (text.size() == 3 || EndsSegment(text[3])));
}

// Whether segment is "." or ".." as a page reads it: "%2e" is a dot too.
bool IsDotSegment(std::u16string_view segment) {
  size_t dots = 0;
  for (size_t i = 0; i < segment.size(); ++dots) {
    if (segment[i] == u'.') {
      ++i;
    } else if (segment.size() - i >= 3 && segment[i] == u'%' && segment[i + 1] == u'2' &&
               FoldAscii(segment[i + 2]) == u'e') {
      i += 3;
    } else {
      return false;
    }
  }
  return dots == 1 || dots == 2;
}

// Whether a page follows the path of value, from `from` on, as it is written
// there, but for its escapes, which it decodes, and the "?" or "#" that cuts
// it: false when a page resolves a "." or ".." segment, drops a tab or a
// line break, trims spaces and controls off the end, or reads a lone
// surrogate as U+FFFD. Those few values are read by the URL parser. plain:
// also false for a "%", "?" or "#", so that the path is the units as they
// stand.
// Whether value, from `from` on, holds none of the units that could make a
// page read it otherwise than as written: a tab or line break, a surrogate,
// "%" (an escape, perhaps of a dot), "?" or "#" when plain, and a "." that
// begins a segment. Most values hold none; those are told eight units at a
// time, the others go through ReadAsWritten's reading unit by unit.
template <bool plain>
bool SurelyAsWritten(std::u16string_view value, size_t from) {
  const char16_t* units = value.data();
  const size_t n = value.size();
  size_t i = from;
  // A dot at `from` begins a segment.
  if (i < n && units[i] == u'.') return false;
#ifdef PICRELINK_SPELLING_SSE2
  const auto is = [](__m128i block, char16_t c) {
    return _mm_cmpeq_epi16(block, _mm_set1_epi16(static_cast<short>(c)));
  };
  for (; i + 8 <= n; i += 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    __m128i hit = _mm_or_si128(_mm_or_si128(is(block, u'\t'), is(block, u'\n')),
                               _mm_or_si128(is(block, u'\r'), is(block, u'%')));
    hit = _mm_or_si128(
        hit, _mm_cmpeq_epi16(_mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xF800))),
                             _mm_set1_epi16(static_cast<short>(0xD800))));
    if constexpr (plain) hit = _mm_or_si128(hit, _mm_or_si128(is(block, u'?'), is(block, u'#')));
    if (i > from) {
      // A dot behind a separator: the units before each one, a block that
      // begins one unit earlier.
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i - 1));
      const __m128i separator = _mm_or_si128(is(before, u'/'), is(before, u'\\'));
      hit = _mm_or_si128(hit, _mm_and_si128(separator, is(block, u'.')));
    } else {
      for (size_t k = i + 1; k < i + 8; ++k) {
        if (units[k] == u'.' && IsSeparator(units[k - 1])) return false;
      }
    }
    if (_mm_movemask_epi8(hit) != 0) return false;
  }
#endif
  for (; i < n; ++i) {
    const char16_t c = units[i];
    if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'%' || (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    if (plain && (c == u'?' || c == u'#')) return false;
    if (c == u'.' && i > from && IsSeparator(units[i - 1])) return false;
  }
  return true;
}

template <bool plain>
bool ReadAsWritten(std::u16string_view value, size_t from) {
  if (!value.empty() && value.back() <= u' ') return false;
  if (SurelyAsWritten<plain>(value, from)) return true;
  // The units below 64 that matter, as bits: most units are letters, digits
  // and CJK characters, told apart by one or two compares.
  constexpr auto bits = [](std::u16string_view units) {
    uint64_t set = 0;
    for (const char16_t c : units) set |= uint64_t{1} << c;
    return set;
  };
  constexpr uint64_t kDropped = bits(u"\t\n\r");
  constexpr uint64_t kNotPlain = bits(u"%?#");
  constexpr uint64_t kEnds = bits(u"/?#");
  // Where the current segment of the path begins; past the path's end once
  // a "?" or "#" has cut it.
  size_t segment = from;
  bool inPath = true;
  const auto endsDotSegment = [&](size_t end) {
    return end > segment && (value[segment] == u'.' || value[segment] == u'%') &&
           IsDotSegment(value.substr(segment, end - segment));
  };
  for (size_t i = from; i < value.size(); ++i) {
    const char16_t c = value[i];
    bool ends = false;
    if (c < 64) {
      const uint64_t bit = uint64_t{1} << c;
      if ((bit & kDropped) != 0 || (plain && (bit & kNotPlain) != 0)) return false;
      ends = (bit & kEnds) != 0;
    } else if (c == u'\\') {
      ends = true;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (c >= 0xDC00 || i + 1 == value.size() || value[i + 1] < 0xDC00 || value[i + 1] > 0xDFFF) {
        return false;
      }
      ++i;  // a pair: one character
    }
    if (ends && inPath) {
      if (endsDotSegment(i)) return false;
      segment = i + 1;
      inPath = c != u'?' && c != u'#';
    }
  }
  return !inPath || !endsDotSegment(value.size());
}

struct UrlShape {
  size_t pathStart;
  unsigned spelling;
  bool bar = false;  // a drive written with "|" (D|), which a page reads as ":"
};

// Where a file URL's path begins, behind scheme and host, and what its head
// says of its spelling; nothing when it is not a file URL of a picture.
bool ShapeOfUrl(std::u16string_view value, UrlShape& shape) {
  if (!StartsFolded(value, u"file:")) return false;
  const std::u16string_view rest = value.substr(5);
  bool bar = false;
  if (rest.starts_with(u"///")) {
    if (UrlDriveAt(rest.substr(3), bar)) {
      shape = {8, 0, bar};
      return true;
    }
    if (LocalAt(rest.substr(3))) {  // file:////srv/... as a run writes it
      shape = {8, kSpellingLocal};
      return true;
    }
    // Not a drive whose separator is written some other way (D:%5C), nor a
    // drive alone (D:, D|?x).
    const bool driveLetter =
        rest.size() > 4 && IsLetter(rest[3]) &&
        (rest[4] == u':' || (rest[4] == u'|' && (rest.size() == 5 || EndsSegment(rest[5]))));
    if (kLocalPaths && rest.size() > 3 && !IsSeparator(rest[3]) && !driveLetter) {
      shape = {7, kSpellingLocal};  // file:///srv/..., the usual file URL of a
                                    // local path
      return true;
    }
    return false;
  }
  if (StartsFolded(rest, u"//localhost/")) {
    if (UrlDriveAt(rest.substr(12), bar)) {
      shape = {17, kSpellingLocalhost, bar};
      return true;
    }
    if (LocalAt(rest.substr(11))) {
      shape = {16, kSpellingLocalhost | kSpellingLocal};
      return true;
    }
    return false;
  }
  if (rest.starts_with(u"/") && UrlDriveAt(rest.substr(1), bar)) {
    shape = {6, kSpellingOneSlash, bar};
    return true;
  }
  if (LocalAt(rest)) {  // file:/srv/...
    shape = {5, kSpellingOneSlash | kSpellingLocal};
    return true;
  }
  return false;
}

// The path of a value that a page does not read as written
// (ReadAsWritten), as the URL parser gives it, into out.path and
// out.browserLength: a drive's path with "\" between its components, or a
// local path with its leading "/"s as one (a POSIX system reads //srv as
// /srv). What follows a "?" or "#", which a page does not follow, is added
// as written, its escapes decoded, as the hand-written reading has it. A
// local path without a scheme is resolved as a page at a file URL resolves
// it. out.pathStart is the value's end: no units of it spell the path in
// order, so none can be rewritten where they stand. false when the parser
// finds no file on this machine (a host, as in file:/\t/server/a).
bool ReadWithUrlParser(std::u16string_view value, size_t pathStart, bool relative, bool local,
                       ParsedReference& out) {
  const FileUrl root{u"", {u""}, std::nullopt, std::nullopt};
  const std::optional<FileUrl> url = ParseFileUrl(value, relative ? &root : nullptr);
  if (!url || !url->host.empty()) return false;
  std::u16string path = FileUrlPathDecoded(*url);
  if (local) {
    const size_t slashes = path.find_first_not_of(u'/');
    if (slashes > 1) path.erase(0, std::min(slashes, path.size()) - 1);
  } else {
    // A drive's URL keeps its drive: ".." never leaves it.
    if (path.size() < 3 || path[0] != u'/' || path[2] != u':') return false;
    path.erase(0, 1);
  }
  out.browserLength = path.size();
  const std::u16string_view raw = value.substr(pathStart);
  if (const size_t cut = raw.find_first_of(u"#?"); cut != std::u16string_view::npos) {
    std::u16string_view tail = raw.substr(cut);
    while (!tail.empty() && tail.back() <= u' ') tail.remove_suffix(1);
    path += DecodePercentLeniently(tail);
  }
  if (!local) std::replace(path.begin(), path.end(), u'/', u'\\');
  out.path = std::move(path);
  out.pathStart = value.size();
  return true;
}

// Whether text holds a percent escape other than %20 (which the standard
// spelling has for a space).
bool HasEscape(std::u16string_view text) {
  for (size_t i = text.find(u'%'); i != std::u16string_view::npos; i = text.find(u'%', i + 1)) {
    if (i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0 &&
        !(text[i + 1] == u'2' && text[i + 2] == u'0')) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::u16string SpellingLabel(std::string_view name, Language language) {
  static const struct {
    std::string_view name;
    std::u16string_view chinese;
  } kChinese[] = {{"standard", u"标准"},
                  {"percent-encoded", u"百分号编码"},
                  {"localhost", u"带主机名 localhost"},
                  {"file:/", u"单斜杠 file:/"},
                  {"backslashes", u"反斜杠"},
                  {"local folder", u"本机目录"},
                  {"character references", u"HTML 字符引用"}};
  if (language == Language::Chinese) {
    for (const auto& entry : kChinese) {
      if (entry.name == name) return std::u16string(entry.chinese);
    }
  }
  return FromUtf8(name);
}

void CountSpellings(std::map<std::string, int64_t>& counts, unsigned spelling, int64_t times) {
  if (spelling == 0) {
    counts[std::string(kStandardSpelling)] += times;
    return;
  }
  for (const auto& [bit, name] : kSpellingNames) {
    if ((spelling & bit) != 0) counts[std::string(name)] += times;
  }
}

bool LocalFoldersHere() { return kLocalPaths; }

bool IsLocalFolder(std::u16string_view folder) {
  return kLocalPaths && !folder.empty() && folder[0] == u'/';
}

int ClassifyLocalHead(std::u16string_view head) {
  if (LocalAt(head)) return kPathForm;
  if (head.starts_with(u"file:///") && LocalAt(head.substr(8))) return kUrlForm;
  return kNotAReference;
}

bool IsUnrewritableHead(std::u16string_view head) {
  if (head.size() > 2 && head[0] == u'\\' && head[1] == u'\\' && head[2] != u'\\') return true;
  if (head.size() >= 3 && IsLetter(head[0]) && head[1] == u':' && head[2] == u'/') return true;
  if (!StartsFolded(head, u"file://") || head.size() < 8) return false;
  // A host: neither empty (file:///) nor "localhost", which is this machine.
  return head[7] != u'/' && head[7] != u'\\' && !StartsFolded(head, u"file://localhost/");
}

int ClassifySpelledHead(std::u16string_view head) {
  if (FitsForm(kReferenceForms[kPathForm], head) || LocalAt(head)) return kPathForm;
  UrlShape shape{};
  if (ShapeOfUrl(head, shape)) return kUrlForm;
  return kNotAReference;
}

bool ParseReference(std::u16string_view value, ParsedReference& out) {
  out.path.clear();
  out.decoded.clear();
  // A page reads the HTML first: &amp; is "&", and the "#" of &#38; is no
  // fragment.
  unsigned html = 0;
  if (value.find(u'&') != std::u16string_view::npos) {
    out.decoded = DecodeHtmlReferences(value);
    if (out.decoded != value) {
      value = out.decoded;
      html = kSpellingHtml;
    } else {
      out.decoded.clear();
    }
  }
  if (FitsForm(kReferenceForms[kPathForm], value) || LocalAt(value)) {
    out.form = kPathForm;
    out.pathStart = 0;
    if (value[0] != u'/') {
      // A drive's path is read as the listing tool writes it, unit for unit.
      out.spelling = html;
      out.path.assign(value);
      out.browserLength = out.path.size();
      return true;
    }
    // A page resolves a local path as a URL: it cuts it at "#" or "?" and
    // decodes its escapes.
    out.spelling = kSpellingLocal | html | (HasEscape(value) ? kSpellingEncoded : 0u);
    if (!ReadAsWritten<false>(value, 0)) return ReadWithUrlParser(value, 0, true, true, out);
    const size_t cut = value.find_first_of(u"#?");
    if (value.find(u'%') == std::u16string_view::npos) {
      out.path.assign(value);
      out.browserLength = cut == std::u16string_view::npos ? out.path.size() : cut;
    } else {
      out.path = DecodePercentLeniently(value);
      out.browserLength = cut == std::u16string_view::npos
                              ? out.path.size()
                              : DecodePercentLeniently(value.substr(0, cut)).size();
    }
    return true;
  }
  UrlShape shape{};
  if (!ShapeOfUrl(value, shape)) return false;
  out.form = kUrlForm;
  out.spelling = shape.spelling | html;
  out.pathStart = shape.pathStart;
  const std::u16string_view raw = value.substr(shape.pathStart);
  if (HasEscape(raw)) out.spelling |= kSpellingEncoded;
  const bool local = (out.spelling & kSpellingLocal) != 0;
  if (!local && raw.find(u'\\') != std::u16string_view::npos) out.spelling |= kSpellingBackslash;
  if (!ReadAsWritten<false>(value, shape.pathStart)) {
    return ReadWithUrlParser(value, shape.pathStart, false, local, out);
  }
  if (raw.find(u'%') == std::u16string_view::npos) {
    out.path.assign(raw);
  } else {
    out.path = DecodePercentLeniently(raw);
  }
  if (!local) std::replace(out.path.begin(), out.path.end(), u'/', u'\\');
  if (shape.bar) out.path[1] = u':';  // the drive's letter comes first: no escape before it
  const size_t cut = raw.find_first_of(u"#?");
  out.browserLength = cut == std::u16string_view::npos
                          ? out.path.size()
                          : DecodePercentLeniently(raw.substr(0, cut)).size();
  return true;
}

bool RawReferencePath(std::u16string_view value, size_t& pathStart, bool& local) {
  // A character reference is decoded first: ParseReference is the way then.
  // Eight units at a time: most values are tested here and hold none.
  if (HoldsUnit(value.data(), value.size(), u'&')) return false;
  // The common heads at once; then as ParseReference decides, in the same
  // order.
  const int common = CommonHead(value, pathStart);
  if (common == static_cast<int>(kPathForm)) {
    local = false;
    return true;
  }
  if (common == static_cast<int>(kUrlForm)) {
    // Escapes to decode, a fragment or query that cuts what a page follows,
    // or a path that a page reads otherwise than as written.
    local = false;
    return ReadAsWritten<true>(value, pathStart);
  }
  if (FitsForm(kReferenceForms[kPathForm], value)) {
    pathStart = 0;
    local = false;
    return true;
  }
  if (LocalAt(value)) {
    // A local path is read as a page reads it: escapes decoded, cut at "#"
    // or "?".
    pathStart = 0;
    local = true;
    return ReadAsWritten<true>(value, 0);
  }
  UrlShape shape{};
  // A drive written with "|" has ":" in its path.
  if (!ShapeOfUrl(value, shape) || shape.bar) return false;
  if (!ReadAsWritten<true>(value, shape.pathStart)) return false;
  pathStart = shape.pathStart;
  local = (shape.spelling & kSpellingLocal) != 0;
  return true;
}

namespace {

// The last unit of path[0, length) that is a separator, or npos. A plain
// loop: the paths are short, and find_last_of over a set of two costs a
// call per unit.
template <typename IsSeparatorUnit>
size_t LastSeparator(std::u16string_view path, size_t length, IsSeparatorUnit isSeparator) {
  while (length > 0) {
    if (isSeparator(path[--length])) return length;
  }
  return std::u16string_view::npos;
}

}  // namespace

size_t PictureFolderLength(const ParsedReference& reference, bool oneHigher) {
  const std::u16string_view path = reference.path;
  if ((reference.spelling & kSpellingLocal) != 0) {
    // Up to the last separator; the root keeps its "/".
    size_t length = path.size();
    for (int step = 0; step < (oneHigher ? 2 : 1); ++step) {
      const size_t last = LastSeparator(path, length, IsSeparator);
      if (last == std::u16string_view::npos) return 0;
      length = last == 0 ? 1 : last;
    }
    return length;
  }
  // The rule of ExtractFileDir, once or twice.
  size_t length = path.size();
  for (int step = 0; step < (oneHigher ? 2 : 1); ++step) {
    const size_t last =
        LastSeparator(path, length, [](char16_t c) { return c == u'\\' || c == u':'; });
    if (last == std::u16string_view::npos) return 0;
    length = last + 1;
    if (last > 0 && path[last] == u'\\' && path[last - 1] != u'\\' && path[last - 1] != u':') {
      length = last;
    }
  }
  return length;
}

bool BeginsFolded(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (text[i] != prefix[i] && FoldAscii(text[i]) != FoldAscii(prefix[i])) return false;
  }
  return true;
}

bool BeginsWithSmall(std::u16string_view text, std::u16string_view smallPrefix, bool fold) {
  const size_t end = smallPrefix.size();
  if (text.size() < end) return false;
  const char16_t* units = text.data();
  size_t i = 0;
#ifdef PICRELINK_SPELLING_SSE2
  // Capitals turned small first (unless fold is off). The compare is signed,
  // so units from U+8000 up stay as they are.
  const __m128i beforeA = _mm_set1_epi16(u'A' - 1);
  const __m128i afterZ = _mm_set1_epi16(u'Z' + 1);
  const __m128i toSmall = _mm_set1_epi16(fold ? 32 : 0);
  const auto blockMatches = [&](size_t at) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
    const __m128i capital =
        _mm_and_si128(_mm_cmpgt_epi16(block, beforeA), _mm_cmpgt_epi16(afterZ, block));
    block = _mm_add_epi16(block, _mm_and_si128(capital, toSmall));
    const __m128i want = _mm_loadu_si128(reinterpret_cast<const __m128i*>(smallPrefix.data() + at));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(block, want)) == 0xFFFF;
  };
  if (end >= 8) {
    for (; i + 8 <= end; i += 8) {
      if (!blockMatches(i)) return false;
    }
    // The last units in a block that ends with the prefix, overlapping the
    // one before.
    return i == end || blockMatches(end - 8);
  }
#endif
  for (; i < end; ++i) {
    if ((fold ? FoldAscii(units[i]) : units[i]) != smallPrefix[i]) return false;
  }
  return true;
}

bool PathBeginsWithFolder(std::u16string_view path, std::u16string_view folder, bool boundary) {
  if (!folder.empty() && IsSeparator(folder.back()) && folder.size() > 1) {
    folder.remove_suffix(1);
  }
  if (folder.empty() || path.size() < folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    const char16_t a = path[i];
    const char16_t b = folder[i];
    if (a == b) continue;
    if (FoldAscii(a) != FoldAscii(b) && !(IsSeparator(a) && IsSeparator(b))) return false;
  }
  if (!boundary || path.size() == folder.size()) return true;
  return IsSeparator(path[folder.size()]) || IsSeparator(folder.back()) || folder.back() == u':';
}

std::u16string DecodePercentLeniently(std::u16string_view text,
                                      std::basic_string<uint32_t>* rawEnds) {
  std::u16string out;
  out.reserve(text.size());
  if (rawEnds != nullptr) rawEnds->clear();
  const auto byteAt = [&](size_t i) -> int {
    if (i + 2 >= text.size() || text[i] != u'%') return -1;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
  };
  size_t i = 0;
  while (i < text.size()) {
    const int lead = byteAt(i);
    if (lead >= 0) {
      // One UTF-8 sequence of escapes; anything else leaves the "%" as it is.
      int count = 0;
      char32_t cp = 0;
      char32_t least = 0;
      if (lead < 0x80) {
        count = 1, cp = static_cast<char32_t>(lead);
      } else if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2, cp = static_cast<char32_t>(lead & 0x1F), least = 0x80;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3, cp = static_cast<char32_t>(lead & 0x0F), least = 0x800;
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4, cp = static_cast<char32_t>(lead & 0x07), least = 0x10000;
      }
      bool valid = count > 0;
      for (int k = 1; valid && k < count; ++k) {
        const int next = byteAt(i + 3 * static_cast<size_t>(k));
        if (next < 0 || (next & 0xC0) != 0x80) {
          valid = false;
        } else {
          cp = (cp << 6) | static_cast<char32_t>(next & 0x3F);
        }
      }
      if (valid && (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
      if (valid) {
        const size_t end = i + 3 * static_cast<size_t>(count);
        if (cp >= 0x10000) {
          out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
          out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
          if (rawEnds != nullptr) rawEnds->append(2, static_cast<uint32_t>(end));
        } else {
          out += static_cast<char16_t>(cp);
          if (rawEnds != nullptr) rawEnds->push_back(static_cast<uint32_t>(end));
        }
        i = end;
        continue;
      }
    }
    out += text[i];
    ++i;
    if (rawEnds != nullptr) rawEnds->push_back(static_cast<uint32_t>(i));
  }
  return out;
}

}  // namespace picrelink
