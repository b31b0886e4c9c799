// Reads back what a Windows program says about itself, as Windows itself reads it: the version
// resource, written as text to one file, and the application manifest, its bytes as they are,
// to another.
//
// usage: version_info VERSION_FILE MANIFEST_FILE PROGRAM
#include <windows.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

// The strings Properties > Details shows, in the order written.
constexpr std::array STRING_NAMES = {"CompanyName",  "FileDescription", "FileVersion",
                                     "InternalName", "LegalCopyright",  "OriginalFilename",
                                     "ProductName",  "ProductVersion"};

// Mirrors one entry of the Translation block, which write_version reads through a cast, so the
// order and the 16-bit width of the two fields must stay. A language of 0x0409 with code page 1200
// gives the string table key 040904b0.
struct translation {
    WORD language;
    WORD code_page;
};

// Four numbers from two 32-bit halves, as Windows shows a version.
void print_version(std::FILE *out, const char *name, DWORD high, DWORD low)
{
    (void)std::fprintf(out, "%s %u.%u.%u.%u\n", name, HIWORD(high), LOWORD(high), HIWORD(low),
                       LOWORD(low));
}

// Lines go out as they are found, so a failure partway returns false with the earlier lines
// already written. A missing string is no failure: it gets a line of its own.
bool write_version(const char *program, std::FILE *out)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(program, &ignored);
    if (size == 0) {
        (void)std::fprintf(stderr, "version_info: %s has no version resource\n", program);
        return false;
    }
    // VerQueryValueA hands out pointers into this block, so it must neither be resized nor go away
    // while value or fixed is in use.
    std::string data(size, '\0');
    if (GetFileVersionInfoA(program, 0, size, data.data()) == FALSE) {
        (void)std::fprintf(stderr, "version_info: cannot read the version of %s\n", program);
        return false;
    }

    void *value = nullptr;
    UINT length = 0;
    // The path of a single backslash asks for the fixed part at the root. The length, here in
    // bytes, is checked before the cast so that no field is read past the end.
    if (VerQueryValueA(data.data(), "\\", &value, &length) == FALSE ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        (void)std::fprintf(stderr, "version_info: %s has no fixed file info\n", program);
        return false;
    }
    const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
    print_version(out, "file version", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    print_version(out, "product version", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    // What the file is: VOS_NT_WINDOWS32 is 0x40004, VFT_APP 1 (VFT_DLL is 2).
    (void)std::fprintf(out, "file flags 0x%lx of 0x%lx\n", fixed->dwFileFlags,
                       fixed->dwFileFlagsMask);
    (void)std::fprintf(out, "file os 0x%lx\n", fixed->dwFileOS);
    (void)std::fprintf(out, "file type %lu, subtype %lu\n", fixed->dwFileType,
                       fixed->dwFileSubtype);

    if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &value, &length) == FALSE ||
        length < sizeof(translation)) {
        (void)std::fprintf(stderr, "version_info: %s has no translation\n", program);
        return false;
    }
    // Copied out, as the queries in the loop below overwrite value. Only the first language and
    // code page pair is used, even where the block holds several.
    const translation first = *static_cast<const translation *>(value);
    (void)std::fprintf(out, "translation %04x %u\n", first.language, first.code_page);

    for (const char *name : STRING_NAMES) {
        // The longest path is that of OriginalFilename: 16 characters of prefix, 8 hex digits, a
        // backslash and 16 of name make 41, or 42 with the terminator, so nothing is cut.
        std::array<char, 64> path{};
        (void)std::snprintf(path.data(), path.size(), R"(\StringFileInfo\%04x%04x\%s)",
                            first.language, first.code_page, name);
        if (VerQueryValueA(data.data(), path.data(), &value, &length) == FALSE) {
            (void)std::fprintf(out, "%s missing\n", name);
        } else {
            (void)std::fprintf(out, "%s: %s\n", name, static_cast<const char *>(value));
        }
    }
    return true;
}

bool write_manifest(const char *program, std::FILE *out)
{
    // Loaded as data, the program is mapped for its resources without its code being run.
    HMODULE module = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        (void)std::fprintf(stderr, "version_info: cannot load %s: error %lu\n", program,
                           GetLastError());
        return false;
    }
    bool written = false;
    // Each step hands a null on to the next, so the one check of bytes covers a failure in any of
    // the three.
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)); // RT_MANIFEST
    HGLOBAL loaded = found == nullptr ? nullptr : LoadResource(module, found);
    const void *bytes = loaded == nullptr ? nullptr : LockResource(loaded);
    if (bytes == nullptr) {
        (void)std::fprintf(stderr, "version_info: %s has no manifest 1\n", program);
    } else {
        // The size comes from found, not from loaded. The write has to come before FreeLibrary, as
        // bytes points into the mapped module.
        const DWORD size = SizeofResource(module, found);
        written = std::fwrite(bytes, 1, size, out) == size;
    }
    (void)FreeLibrary(module);
    return written;
}

// Opens name for writing in binary mode, so that the text is as written, with no CR added.
bool write_file(const char *name, bool (*write)(const char *, std::FILE *), const char *program)
{
    std::FILE *out = std::fopen(name, "wb");
    if (out == nullptr) {
        (void)std::fprintf(stderr, "version_info: cannot write %s\n", name);
        return false;
    }
    const bool written = write(program, out);
    // fclose stands first so that the file is closed even when write failed, and so that an error
    // met only while flushing counts too.
    return std::fclose(out) == 0 && written;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        (void)std::fprintf(stderr, "usage: version_info VERSION_FILE MANIFEST_FILE PROGRAM\n");
        return 2;
    }
    // NOLINTBEGIN(*-pointer-arithmetic)
    const char *version_file = argv[1];
    const char *manifest_file = argv[2];
    const char *program = argv[3];
    // NOLINTEND(*-pointer-arithmetic)
    const bool version = write_file(version_file, write_version, program);
    // Called on its own line, not inside the && below, so that the manifest is still written when
    // the version fails.
    const bool manifest = write_file(manifest_file, write_manifest, program);
    return version && manifest ? 0 : 1;
}
