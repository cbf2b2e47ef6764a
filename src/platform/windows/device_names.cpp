// SPDX-License-Identifier: MIT
#include "platform/windows/device_names.h"

#include <cstring>
#include <cwctype>
#include <string_view>

namespace linepattern {

namespace {

std::wstring upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

bool reserved(const std::wstring& name) {
    static const wchar_t* const plain[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* reserved_name : plain) {
        if (name == reserved_name) return true;
    }
    // COM and LPT with one digit; Windows takes the superscripts 1, 2, 3
    // for digits here too.
    if (name.size() != 4 || (name.compare(0, 3, L"COM") != 0 && name.compare(0, 3, L"LPT") != 0)) return false;
    const wchar_t digit = name[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

bool usable_disk_file(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
}

// The volume and the file's ID on it. Under Wine a handle inherited from
// a Unix descriptor answers only FileIdInfo, with its volume as 0.
bool same_file(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    if (GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second)) {
        return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
               first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
    }
    // FILE_ID_INFO of Windows 8's headers; Windows 7 refuses the class.
    struct FileIdInformation {
        ULONGLONG volume;
        BYTE id[16];
    } first_id{}, second_id{};
    const auto file_id_info = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
    if (!GetFileInformationByHandleEx(a, file_id_info, &first_id, sizeof first_id) ||
        !GetFileInformationByHandleEx(b, file_id_info, &second_id, sizeof second_id)) {
        return false;
    }
    const bool volume = first_id.volume == second_id.volume || first_id.volume == 0 || second_id.volume == 0;
    return volume && std::memcmp(first_id.id, second_id.id, sizeof first_id.id) == 0;
}

}  // namespace

bool names_a_device(const std::wstring& path) {
    if (path.rfind(L"\\\\.\\", 0) == 0 || path.rfind(L"//./", 0) == 0 || path.rfind(L"\\\\?\\GLOBALROOT", 0) == 0) {
        return true;
    }
    // The last part of the path, up to its first dot; a colon after a
    // device's name (COM5:, nul:) is the device still.
    std::wstring_view whole(path);
    if (whole.ends_with(L':')) whole.remove_suffix(1);
    const std::size_t separator = whole.find_last_of(L"\\/:");
    std::wstring name(whole.substr(separator == std::wstring_view::npos ? 0 : separator + 1));
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ') name.pop_back();
    return reserved(upper(name));
}

bool same_disk_file(HANDLE file, HANDLE handle) {
    return usable_disk_file(file) && usable_disk_file(handle) && same_file(file, handle);
}

bool same_disk_file(const std::wstring& path, HANDLE handle) {
    if (!usable_disk_file(handle)) return false;
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool same = same_file(file, handle);
    CloseHandle(file);
    return same;
}

}  // namespace linepattern
