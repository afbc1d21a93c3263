#pragma once

#include <string>
#include <string_view>

namespace pravolix::mail {

// True when a header text holds a control character, a byte above 126 or
// "=?" (which a mail program would take for an encoded word) and so has to
// travel as RFC 2047 encoded words.
bool needsEncodedWords(std::string_view text);

// RFC 2047 encoded words, charset ISO-8859-1 (our texts are Latin-1), Q
// encoding so that the plain letters stay readable. Long texts become several
// words of at most 75 characters separated by blanks, which folding can use.
std::string encodedWords(std::string_view text);

// A display name as it stands in From or To: quoted with backslash escapes,
// or encoded words when it holds bytes a quoted string cannot carry.
std::string displayNameText(std::string_view name);

// An unstructured header body (Subject): the text itself or encoded words.
std::string unstructuredText(std::string_view text);

// "Name: value", folded at a blank, tab or comma so that no line exceeds 78
// characters where a fold point allows; no line is blanks only. Lines are
// joined with CR LF; no final CR LF.
std::string headerLine(std::string_view name, std::string_view value);

// "Name: "display name" <address>" as a folded header. A name that cannot be
// folded within the 998 characters a line may hold (a long run without a
// blank, or of blanks only) or only by a fold after a comma inside the
// quotes, which would add a blank to it, is written as encoded words.
std::string mailboxHeader(std::string_view name, std::string_view displayName,
                          std::string_view address);

// "Name: text" for an unstructured text, with the same fallback.
std::string unstructuredHeader(std::string_view name, std::string_view text);

}  // namespace pravolix::mail
