# The core, the same for the native and the web build: screen model and
# services, the game, the headless platform, the platform helpers every
# interactive platform shares, and the runner; with the game's own title
# picture, drawn in code (used by the picture tool, the tests and the
# benchmarks). VS_GLYPHS_CPP names the converted glyphs. The runner writes its
# PNG files with its own encoder, so the web build needs no libpng.
file(GLOB_RECURSE VS_CORE_SOURCES CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/src/display/*.cpp" "${PROJECT_SOURCE_DIR}/src/frame/*.cpp"
  "${PROJECT_SOURCE_DIR}/src/play/*.cpp" "${PROJECT_SOURCE_DIR}/src/sequences/*.cpp"
  "${PROJECT_SOURCE_DIR}/src/game/*.cpp"
  "${PROJECT_SOURCE_DIR}/src/platform/headless/*.cpp" "${PROJECT_SOURCE_DIR}/src/platform/shared/*.cpp"
  "${PROJECT_SOURCE_DIR}/src/runner/*.cpp")
if(EMSCRIPTEN)
  # The window's screenshots are PNG files written through libpng; the page
  # has none of either.
  list(FILTER VS_CORE_SOURCES EXCLUDE REGEX "/src/platform/shared/screenshot\\.cpp$")
endif()
add_library(voidskimmer_core STATIC ${VS_CORE_SOURCES} "${VS_GLYPHS_CPP}")
target_include_directories(voidskimmer_core PUBLIC "${PROJECT_SOURCE_DIR}/src")
target_compile_definitions(voidskimmer_core PRIVATE VS_VERSION="${PROJECT_VERSION}")
if(NOT EMSCRIPTEN)
  target_link_libraries(voidskimmer_core PUBLIC PNG::PNG PRIVATE Threads::Threads
                                                                 nlohmann_json::nlohmann_json)
else()
  # nlohmann-json is headers only: the web build takes Debian's through a
  # link of its own, without the rest of the machine's /usr/include.
  find_path(VS_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(VS_WEB_INCLUDE "${CMAKE_BINARY_DIR}/machine-include")
  file(MAKE_DIRECTORY "${VS_WEB_INCLUDE}")
  file(CREATE_LINK "${VS_NLOHMANN_INCLUDE}/nlohmann" "${VS_WEB_INCLUDE}/nlohmann" SYMBOLIC)
  target_include_directories(voidskimmer_core SYSTEM PRIVATE "${VS_WEB_INCLUDE}")
endif()

add_library(vskim_title_art STATIC "${PROJECT_SOURCE_DIR}/tools/title_art.cpp")
target_include_directories(vskim_title_art PUBLIC "${PROJECT_SOURCE_DIR}/tools")
target_link_libraries(vskim_title_art PUBLIC voidskimmer_core)
