#pragma once
// The image facility started for as long as this lives: the platform's GDI+
// needs it before any picture is made; our own layer does not mind.

#include "GdiPlus.h"

#include <cstdint>

namespace fendrake::mask_tool {

class GdiPlusSession {
public:
    GdiPlusSession() noexcept {
        const Gdiplus::GdiplusStartupInput input;
        started_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiPlusSession() {
        if (started_) Gdiplus::GdiplusShutdown(token_);
    }
    GdiPlusSession(const GdiPlusSession&) = delete;
    GdiPlusSession& operator=(const GdiPlusSession&) = delete;

private:
    std::uintptr_t token_ = 0;
    bool started_ = false;
};

}  // namespace fendrake::mask_tool
