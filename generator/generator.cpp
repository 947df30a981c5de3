#include "generator.h"

#include "velko_error.h"

namespace velko {

void GenerateSite(const GenerationInput& input, GenerationObserver& observer) {
    (void)input;
    observer.Log("G: === begin ===");
    throw VelkoError("Generate is not available in this build yet");
}

}  // namespace velko
