#pragma once
// HTML character references in a value, as a browser reads them before it
// follows the reference: &amp; and the other named references of Latin-1
// (&lt;, &gt;, &quot;, &apos;, &nbsp; to &yuml;), and numeric ones (&#38;,
// &#x26;). A value is read through them (ParseReference); what the run
// writes is escaped so that a page reads back exactly the folder it names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace picrelink {

// The text with every complete character reference decoded (the ";" is
// required); anything else, an unknown name or a number that is no
// character, stays as written.
// rawEnds, when given, receives for every unit of the result the position
// in text just behind the reference or unit it came from.
std::u16string DecodeHtmlReferences(std::u16string_view text,
                                    std::basic_string<uint32_t>* rawEnds = nullptr);

// Whether a page could read a character reference at text[at], an "&":
// "#" follows, or letters and digits closed by ";", or the name of one of
// the references that a page reads even without ";" (&amp, &lt, &copy, ...).
bool MayBeginReference(std::u16string_view text, size_t at);

// text as it can stand in a src value of the CSV: a quotation mark as
// &quot; (raw, it would end the attribute and the CSV's field), and an "&"
// where a page could read a character reference as &amp;. Every other unit,
// and so most texts, stays as it is.
std::u16string EscapeForAttribute(std::u16string_view text);

}  // namespace picrelink
