#pragma once
// File URLs read the way a browser reads them (the URL parser of the WHATWG
// URL Standard, for the file scheme only), so that a picture reference such as
// "file:///D:/店铺/图片/1.jpg", "file://localhost/D:/a", "file:/D:/a",
// "FILE:///D:\a\b.jpg" or "file://server/share/a" names the same file here
// as it does in the browser that shows the listing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace picrelink {

// A parsed file URL. Every text in it is ASCII, already in the form the URL
// is written out with.
struct FileUrl {
  // "" for a local file ("file:///…", and "file://localhost/…" too); else the
  // server: a lower-case name ("server", an IDN host as "xn--…"), a dotted
  // IPv4 address or a bracketed IPv6 address.
  std::u16string host;
  // The segments between the "/"s, percent-encoded; "D:" for a drive letter.
  // Never empty: "file:///" holds one empty segment.
  std::vector<std::u16string> path;
  // What follows "?" and "#", without them; nullopt when the URL has no "?"
  // or "#" at all (an empty value is a "?" or "#" with nothing after it).
  std::optional<std::u16string> query;
  std::optional<std::u16string> fragment;

  // The whole URL: "file://" host path ["?" query] ["#" fragment].
  std::u16string Href() const;
  // "/" followed by the segments joined with "/": "/D:/a/b.jpg".
  std::u16string Pathname() const;
};

// Parses input as a browser parses it against base (nullptr when there is
// none): surrounding spaces and controls are dropped, tabs and newlines
// anywhere removed, the scheme is matched in any case, "\" counts as "/",
// "." and ".." segments (also written "%2e") are resolved, "C|" becomes
// "C:", and characters outside ASCII or not allowed in a path are
// percent-encoded as UTF-8. A relative input ("图片/1.jpg", "../a.jpg",
// "//server/x") is resolved against base.
//
// nullopt when input is not a file URL (another scheme, which includes a
// Windows path such as "D:\a.jpg"; or relative without a base) or cannot be
// parsed (e.g. a bad host: "file://a b/", "file://C%7C/", "file://h:8/").
//
// A server name outside ASCII is turned into its "xn--" form only when it is
// made of Chinese, Japanese or Korean letters (plus ASCII, and full-width or
// styled forms of ASCII letters and digits, which read as those); any other
// such name is rejected rather than converted without the full Unicode
// mapping tables.
std::optional<FileUrl> ParseFileUrl(std::u16string_view input, const FileUrl* base = nullptr);

// The pathname with its %XX escapes decoded as UTF-8: what a browser then
// opens as a path ("/D:/店铺/图片/1.jpg"). An escape that does not belong to
// valid UTF-8 (a lone "%FF", a cut-off sequence, "%zz") stays as written. Every
// valid escape is decoded, "%2F" into "/" and "%25" into "%" included.
std::u16string FileUrlPathDecoded(const FileUrl& url);

}  // namespace picrelink
