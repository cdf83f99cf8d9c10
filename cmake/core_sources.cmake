# The core's sources, the same for the native and the web build: screen model
# and services, the game, the headless platform, the platform helpers every
# interactive platform shares, and the runner.
file(GLOB_RECURSE VS_CORE_SOURCES CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/src/display/*.cpp" "${PROJECT_SOURCE_DIR}/src/frame/*.cpp"
  "${PROJECT_SOURCE_DIR}/src/play/*.cpp" "${PROJECT_SOURCE_DIR}/src/sequences/*.cpp"
  "${PROJECT_SOURCE_DIR}/src/platform/headless/*.cpp" "${PROJECT_SOURCE_DIR}/src/platform/shared/*.cpp"
  "${PROJECT_SOURCE_DIR}/src/runner/*.cpp")
