# The web build, configured through emcmake: the core compiled to
# WebAssembly, the game's page, the runner for node and for the browser, and
# the core's test programs run under node. SDL, libpng and zlib are not used
# here; the glyphs and the title picture come from the native build's own
# generators, so VS_NATIVE_BUILD_DIR names a native build folder (built).
set(VS_NATIVE_BUILD_DIR "" CACHE PATH "Native build folder holding glyph_gen, vskim-picture, vskim-icon and vskim-page-help")
if(NOT VS_NATIVE_BUILD_DIR OR NOT EXISTS "${VS_NATIVE_BUILD_DIR}/glyph_gen")
  message(FATAL_ERROR "The web build needs -DVS_NATIVE_BUILD_DIR=<a built native build folder> "
                      "(scripts/build-web.sh builds both)")
endif()
set(VS_FONT_DIR "/usr/share/consolefonts" CACHE PATH "Folder holding the PSF console fonts")

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -fexceptions)
if(VS_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
# The core ends the program by unwinding, so every link keeps exceptions.
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)
# Release compiles with -O3: smaller than -Os here once Asyncify has done
# its work, and the runner twice as fast.
set(VS_WEB_LINK_OPTIMISATION -O3)

set(VS_GLYPHS_CPP "${CMAKE_CURRENT_BINARY_DIR}/generated/glyphs.cpp")
add_custom_command(
  OUTPUT "${VS_GLYPHS_CPP}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
  COMMAND "${VS_NATIVE_BUILD_DIR}/glyph_gen" "${VS_FONT_DIR}/default8x16.psf.gz"
          "${VS_FONT_DIR}/iso01a-8x8.psf.gz" "${VS_GLYPHS_CPP}"
  DEPENDS "${VS_NATIVE_BUILD_DIR}/glyph_gen"
  COMMENT "Converting the VGA glyphs (native converter)")

# The core, as in the native build.
include(cmake/core.cmake)
# The runs' reading, checking and writing in the page are words more than
# work: compiled for size, they take the page's module 60 KB less. The
# screen's checksum, which a replay takes every 64th tick, stays fast.
set_source_files_properties(
  src/runs/key_script.cpp src/runs/quoting.cpp src/runs/record_run.cpp src/runs/run_check.cpp
  src/runs/run_file.cpp src/runs/script_file.cpp src/runs/title_picture.cpp src/runs/verify_run.cpp
  PROPERTIES COMPILE_OPTIONS -Oz)

# The title picture, drawn by the native picture tool.
add_custom_command(
  OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/site/vskim.vsk"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/site"
  COMMAND "${VS_NATIVE_BUILD_DIR}/vskim-picture" draw "${CMAKE_CURRENT_BINARY_DIR}/site/vskim.vsk"
  DEPENDS "${VS_NATIVE_BUILD_DIR}/vskim-picture"
  COMMENT "Drawing the title picture (native picture tool)")
add_custom_target(title_picture ALL DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/site/vskim.vsk")

# Programs run under node: the files of the machine through node's own, the
# module compiled at once (there is nothing to fetch), the exit status kept.
set(VS_NODE_LINK -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1)

# The runner under node: the same arguments as the native one. It runs in a
# worker thread, node's own taking the signals for it, so its core is
# compiled for shared memory.
add_library(voidskimmer_core_threads STATIC ${VS_CORE_SOURCES} "${VS_GLYPHS_CPP}")
target_include_directories(voidskimmer_core_threads PUBLIC "${PROJECT_SOURCE_DIR}/src")
target_include_directories(voidskimmer_core_threads SYSTEM PRIVATE "${VS_WEB_INCLUDE}")
target_compile_definitions(voidskimmer_core_threads PRIVATE VS_VERSION="${PROJECT_VERSION}")
target_compile_options(voidskimmer_core_threads PRIVATE -pthread)
set(VS_RUNNER_JS "${PROJECT_SOURCE_DIR}/src/platform/web/node/runner_files.js"
                 "${PROJECT_SOURCE_DIR}/src/platform/web/node/runner_signals.js")
add_executable(voidskimmer-replay src/entries/replay_main.cpp)
target_compile_options(voidskimmer-replay PRIVATE -pthread)
target_link_libraries(voidskimmer-replay PRIVATE voidskimmer_core_threads)
target_link_options(voidskimmer-replay PRIVATE ${VS_WEB_LINK_OPTIMISATION} ${VS_NODE_LINK} -pthread
  -sPROXY_TO_PTHREAD=1 -Wno-pthreads-mem-growth "-sEXPORTED_FUNCTIONS=['_main','_vsNoteStopSignal']")
foreach(js ${VS_RUNNER_JS})
  target_link_options(voidskimmer-replay PRIVATE "SHELL:--pre-js ${js}")
endforeach()
set_property(TARGET voidskimmer-replay APPEND PROPERTY LINK_DEPENDS ${VS_RUNNER_JS})

# The runner in the browser, for the cross-build tests: a module whose files
# live in memory, started by the test's page with the same arguments.
add_executable(voidskimmer-replay-browser src/entries/replay_main.cpp)
target_link_libraries(voidskimmer-replay-browser PRIVATE voidskimmer_core)
target_link_options(voidskimmer-replay-browser PRIVATE ${VS_WEB_LINK_OPTIMISATION} -sENVIRONMENT=web -sMODULARIZE=1
  -sEXPORT_NAME=createReplay -sINVOKE_RUN=0 -sEXIT_RUNTIME=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain']")

# The game's page.
add_subdirectory(src/platform/web)

# The core's test programs that need neither the window nor libpng.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_CURRENT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
enable_testing()
# Of the tests' shared support, what those programs use (the rest runs
# children or reads PNG files).
add_library(vskim_test_support STATIC tests/support/scratch_folder.cpp tests/support/start_of_play.cpp)
target_include_directories(vskim_test_support PUBLIC "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(vskim_test_support PUBLIC voidskimmer_core)
target_compile_definitions(vskim_test_support PRIVATE
  VS_TITLE_PICTURE="${CMAKE_CURRENT_BINARY_DIR}/site/vskim.vsk"
  VS_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
foreach(name machine services play sequences)
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp")
  # The picture tool's test runs the native tool and reads PNG files.
  list(FILTER sources EXCLUDE REGEX "picture_tool_test\\.cpp$")
  add_executable(test_${name} ${sources})
  target_include_directories(test_${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(test_${name} PRIVATE vskim_test_support voidskimmer_core vskim_title_art GTest::gtest GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    VS_TITLE_PICTURE="${CMAKE_CURRENT_BINARY_DIR}/site/vskim.vsk"
    VS_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  target_link_options(test_${name} PRIVATE ${VS_WEB_LINK_OPTIMISATION} ${VS_NODE_LINK})
  add_dependencies(test_${name} title_picture)
  add_test(NAME web.${name} COMMAND node "$<TARGET_FILE:test_${name}>")
endforeach()
