# The text format of a glove recording: written by zervo-project monitor --record, played back
# by zervo-sim --replay.
add_library(trevani_recording STATIC glove_recording.cpp)
target_include_directories(trevani_recording PUBLIC ${PROJECT_SOURCE_DIR})
