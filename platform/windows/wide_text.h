// Text between the UTF-8 of the tool's words and the UTF-16 of the
// Windows API. A name must come back to the system exactly as it was
// typed, so an unpaired surrogate (which NTFS allows in a name) is carried
// through as its three-byte form instead of being replaced, as WTF-8 does;
// every well-formed text converts as plain UTF-8.
#ifndef TROVEL_PLATFORM_WINDOWS_WIDE_TEXT_H_
#define TROVEL_PLATFORM_WINDOWS_WIDE_TEXT_H_

#include <cstddef>
#include <string>

namespace trovel::platform {

std::string Utf8FromWide(const std::wstring& wide);

// The same text as Utf8FromWide gives for `wide` (ended by NUL), written
// into `buffer` with a NUL after it, and its length without the NUL in
// `*length`; allocates nothing. False when text and NUL need more than
// `capacity` bytes.
bool Utf8IntoBuffer(const wchar_t* wide, char* buffer, std::size_t capacity,
                    std::size_t* length);

// False when `text` is not a sequence that Utf8FromWide can give: such a
// name could only reach another file, so it is not converted at all.
bool WideFromUtf8(const std::string& text, std::wstring* wide);

}  // namespace trovel::platform

#endif  // TROVEL_PLATFORM_WINDOWS_WIDE_TEXT_H_
