// The Windows library carries the version that its export record names.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

// The resource block is read into a buffer of the size the system reports, and info then points
// into that buffer, so data has to outlive the checks.
TEST(VersionResource, FileAndProductVersionAre1_0_0_44) {
    const std::wstring path = fendrake::test::PluginPath().wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource in " << fendrake::test::PluginPath();
    std::vector<unsigned char> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dwFileVersionMS, (1u << 16) | 0u);
    EXPECT_EQ(info->dwFileVersionLS, (0u << 16) | 44u);
    EXPECT_EQ(info->dwProductVersionMS, (1u << 16) | 0u);
    EXPECT_EQ(info->dwProductVersionLS, (0u << 16) | 44u);
}
