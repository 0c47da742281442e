#pragma once
// The rules for names: which names a file or folder may take, which files count as
// Markdown or listed text, and how numbered variants of a taken name are formed.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kimbet::filesystem {

// Usable as a file or folder name. Both modes refuse "", ".", ".." and names holding
// "/", "\", ":" or NUL. Strict mode (names the static-site publisher writes) also refuses
// < > " | ? *, control characters (below U+0020, U+007F to U+009F), a final space or dot,
// and reserved device names (CON, PRN, AUX, NUL, COM1-9, LPT1-9 before the first dot,
// ASCII case ignored).
bool valid_name(std::string_view name, bool strict);

// The extension of the last component (after its last dot) is md, mkd, mdown or markdown,
// ASCII case ignored. ".md", "notes." and "md" have no extension.
bool markdown_path(const std::filesystem::path& path);
// The extension is txt, text, json, htm or html, ASCII case ignored.
bool text_listed_path(const std::filesystem::path& path);
// Markdown, or listed text when text files are shown.
bool listed_path(const std::filesystem::path& path, bool text_shown);
// Markdown, or the extension is txt, ASCII case ignored: the files a document that lost
// its file may have become.
bool document_path(const std::filesystem::path& path);

// The path with its last name numbered: a file "notes.md" with 2 gives "notes 2.md" and
// "archive.tar.gz" gives "archive.tar 2.gz"; a folder, or a name without a dot after its
// first character, gets " 2" appended ("release.notes 2", ".hidden 2").
std::filesystem::path numbered(const std::filesystem::path& path, std::uint32_t number,
                               bool directory);

// The path when nothing exists there (a final link not followed; an unreadable status
// counts as free), else its first free numbered variant from 2 on.
std::filesystem::path free_name(const std::filesystem::path& path, bool directory);

}  // namespace kimbet::filesystem
