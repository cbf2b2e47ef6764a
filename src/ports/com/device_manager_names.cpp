// SPDX-License-Identifier: MIT
// Device Manager's names of the COM ports, through SetupAPI: each present
// device of the Ports class, its PortName from its device key and its
// friendly name.
#include <windows.h>
#include <setupapi.h>

#include "ports/com/com_port_list.h"
#include "util/windows/wide_text.h"

namespace linepattern {

namespace {

// {4D36E978-E325-11CE-BFC1-08002BE10318}: the Ports (COM & LPT) class.
constexpr GUID ports_class = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

std::wstring port_name_of(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    const HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    // SetupAPI reports failure here as INVALID_HANDLE_VALUE, not as a null key.
    if (key == INVALID_HANDLE_VALUE) return {};
    wchar_t name[64] = {};
    // The size is in bytes: 128 less 2 leaves room for 63 characters, and the zeroed last one ends
    // the string even if the registry data has no terminator.
    DWORD size = sizeof name - sizeof(wchar_t);
    DWORD type = 0;
    const LONG read = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    // A failed read, a longer value included, gives an empty name, and the caller passes over the
    // device.
    return read == ERROR_SUCCESS && type == REG_SZ ? std::wstring(name) : std::wstring();
}

}  // namespace

std::vector<ComPortInfo> device_manager_names() {
    std::vector<ComPortInfo> names;
    const HDEVINFO devices = SetupDiGetClassDevsW(&ports_class, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) return names;
    SP_DEVINFO_DATA device{};
    // SetupAPI checks cbSize to know the structure's version, and the enumeration fails without
    // it.
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        const std::wstring port = port_name_of(devices, device);
        wchar_t friendly[256] = {};
        DWORD type = 0;
        // A device without a port name or a friendly name is left out, so list_com_ports finds no
        // match for it and leaves its port's friendly name empty.
        if (port.empty() ||
            !SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, &type,
                                               reinterpret_cast<BYTE*>(friendly), sizeof friendly - sizeof(wchar_t),
                                               nullptr)) {
            continue;
        }
        names.push_back(ComPortInfo{utf8_of(port), {}, utf8_of(std::wstring(friendly))});
    }
    // The device set is the caller's to free; the loop has no early return, so this is reached
    // however it ends.
    SetupDiDestroyDeviceInfoList(devices);
    return names;
}

}  // namespace linepattern
