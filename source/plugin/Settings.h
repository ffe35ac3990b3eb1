#pragma once
// The plug-in's switches, in memory only: nothing is read or saved.

namespace fendrake {

struct Settings {
    bool enabled = false;     // "Enabled"
    bool maskLoaded = false;  // a tick has started a mask load since enabling
    bool drawDebug = false;   // "Draw Debug Rendering"
    bool hurtOrange = true;   // "Hurt Orange"
    bool hurtBlue = true;     // "Hurt Blue"
};

}  // namespace fendrake
