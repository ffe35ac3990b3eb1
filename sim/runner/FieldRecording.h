#pragma once
// The match on the whole field seen from above: the mask's zones as the
// plug-in reads them (the picture of `fendrake-mask preview`), each car's
// track with its player's name at its start, and a mark with the player's name
// where each demolition happened; under the field, the caption with the
// scenario's map, the legend and the scale bar.

#include "FieldView.h"
#include "Match.h"
#include "Picture.h"
#include "Scenario.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace sim {

// Tracks: light shades of the team colours over a dark edge; demolitions: a cross.
inline constexpr fendrake::Rgb kBlueTrack{150, 205, 255};
inline constexpr fendrake::Rgb kOrangeTrack{255, 215, 140};
inline constexpr fendrake::Rgb kTrackEdge{10, 10, 10};
inline constexpr fendrake::Rgb kDemolitionMark{235, 20, 60};

// Where the cars went and where they were demolished during a match.
class FieldRecording {
public:
    // Points the observer's car hooks at this recording.
    void Attach(MatchObserver& observer, const Scenario& scenario);

    struct Track {
        std::string label;
        std::uint8_t team = 0;
        // A car off the field leaves a gap: one piece per stay on the field.
        std::vector<std::vector<Vector>> pieces;
        bool onField = false;
    };
    struct Demolition {
        std::size_t car = 0;
        double time = 0.0;
        Vector at;
    };
    std::vector<Track> tracks;
    std::vector<Demolition> demolitions;
};

// Writes the field for the scenario's mask with everything recorded, as a PNG.
// A mask that is missing or does not decode shows no zones. Throws
// std::runtime_error when it cannot be drawn, or what the sink throws.
void WriteFieldPicture(const Scenario& scenario, const FieldRecording& recording, const PngSink& sink);

}  // namespace sim
