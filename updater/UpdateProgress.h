// One progress report, carried from the download's worker thread to the main thread.
#pragma once
#include <cstdint>

// The download's stages, and the one that says it has finished.
enum UpdateStage : uint32_t {
    kStageStartingBootLoader = 0,
    kStagePreparingDevice = 1,
    kStageSendingData = 2,
    kStageFinishing = 3,
    kStageBooting = 4,
    kStageFinished = 128,
};

class UpdateProgress {
public:
    // For kStageFinished, `progress` is the download's SWDownloadError; for kStageSendingData the
    // bytes sent so far; for the other stages 0 before the step and 1 after it.
    UpdateProgress(uint32_t stage, uint32_t progress) : stage(stage), progress(progress) {}

    uint32_t stage = 0;
    uint32_t progress = 0;
};
