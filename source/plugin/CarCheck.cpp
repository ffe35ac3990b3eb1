// The per-tick test of every car against the working mask.

#include "Fendrake.h"
#include "Mask.h"

namespace {

// A car is tested only while it is this low: in the air it is not on a zone.
constexpr float kGroundLimit = 40.0f;
// The colour taken when the pixel cannot be read: marks nothing.
constexpr Gdiplus::ARGB kUnreadColor = 0xFF000000;

}  // namespace

void Fendrake::CheckCars(ServerWrapper server) {
    if (mapImage == nullptr) return;
    ArrayWrapper<CarWrapper> cars = server.GetCars();
    if (cars.IsNull()) return;

    // The count is read again before each car: a demolished car leaves the list.
    for (int i = 0; i < cars.Count(); ++i) {
        CarWrapper car = cars.Get(i);
        if (!car) continue;
        const std::uint8_t team = car.GetTeamNum2();
        if (!(team == 0 ? hurtBlue : hurtOrange)) continue;
        PriWrapper player = car.GetPRI();
        if (!player) continue;
        const Vector location = car.GetLocation();
        if (!(location.z < kGroundLimit)) continue;

        Gdiplus::Color color(kUnreadColor);
        if (const auto pixel = fendrake::PixelOf(location))
            mapImage->GetPixel(pixel->column, pixel->row, &color);

        const Gdiplus::ARGB argb = color.GetValue();
        const std::uint32_t tested =
            fendrake::IsHomeHalf(team, location.y) ? fendrake::BlueOf(argb) : fendrake::RedOf(argb);
        if (tested != fendrake::kMarked) continue;

        Log("{} is not allowed, DEMOING", player.GetPlayerName().ToString());
        car.Demolish2(car);
    }
}
