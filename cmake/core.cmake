# The core, the same for the native and the web build: screen model and
# services, the game, the headless platform, the platform helpers every
# interactive platform shares, the runs and the runner; with the game's own title
# picture, drawn in code (used by the picture tool, the tests and the
# benchmarks). VS_GLYPHS_CPP names the converted glyphs. The runner writes its
# PNG files with its own encoder, so the web build needs no libpng.
file(GLOB_RECURSE VS_CORE_SOURCES CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/src/machine/*.cpp" "${PROJECT_SOURCE_DIR}/src/frame/*.cpp"
  "${PROJECT_SOURCE_DIR}/src/play/*.cpp" "${PROJECT_SOURCE_DIR}/src/sequences/*.cpp"
  "${PROJECT_SOURCE_DIR}/src/game/*.cpp"
  "${PROJECT_SOURCE_DIR}/src/platform/headless/*.cpp" "${PROJECT_SOURCE_DIR}/src/platform/shared/*.cpp"
  "${PROJECT_SOURCE_DIR}/src/runs/*.cpp" "${PROJECT_SOURCE_DIR}/src/runner/*.cpp")
# The run store keeps the window's runs in the player's folders: it is built
# with them, in voidskimmer_desktop.
list(FILTER VS_CORE_SOURCES EXCLUDE REGEX "/src/runs/run_store\\.cpp$")
add_library(voidskimmer_core STATIC ${VS_CORE_SOURCES} "${VS_GLYPHS_CPP}")
target_include_directories(voidskimmer_core PUBLIC "${PROJECT_SOURCE_DIR}/src")
target_compile_definitions(voidskimmer_core PRIVATE VS_VERSION="${PROJECT_VERSION}")
if(NOT EMSCRIPTEN)
  target_link_libraries(voidskimmer_core PRIVATE Threads::Threads)
endif()

add_library(vskim_title_art STATIC "${PROJECT_SOURCE_DIR}/tools/title_art.cpp")
target_include_directories(vskim_title_art PUBLIC "${PROJECT_SOURCE_DIR}/tools")
target_link_libraries(vskim_title_art PUBLIC voidskimmer_core)

# The player's files (src/platform/desktop/): settings, screenshots, the user
# folders they go to, and the recorded runs kept there (the run store); the
# one library with libpng and nlohmann-json. The window links it, the runner,
# the page and the service do not.
if(NOT EMSCRIPTEN)
  file(GLOB VS_DESKTOP_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/platform/desktop/*.cpp")
  # The requests to a score board only with their HTTP client (CMakeLists.txt
  # adds them).
  list(FILTER VS_DESKTOP_SOURCES EXCLUDE REGEX "/(board_call|score_sender|challenge_asking)\\.cpp$")
  add_library(voidskimmer_desktop STATIC ${VS_DESKTOP_SOURCES} "${PROJECT_SOURCE_DIR}/src/runs/run_store.cpp")
  target_link_libraries(voidskimmer_desktop PUBLIC voidskimmer_core PRIVATE PNG::PNG
                                                                   nlohmann_json::nlohmann_json)
endif()
