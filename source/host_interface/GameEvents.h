#pragma once
// The names of the game functions whose runs a plug-in hooks, as the host
// spells them in GameWrapper::HookEventPost.

namespace Tarvex::Events {

// Runs once for each car on every physics tick.
inline constexpr const char* kVehicleInput = "Function TAGame.Car_TA.SetVehicleInput";
// Runs when a team starts play: at the start of a match and at each kick-off.
inline constexpr const char* kTeamBeginPlay = "Function TAGame.Team_TA.PostBeginPlay";

}  // namespace Tarvex::Events
