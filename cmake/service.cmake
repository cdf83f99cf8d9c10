# voidskimmer-scores, the score board service: built when its libraries are
# found (cpp-httplib, SOCI with its SQLite backend and Boost's headers, ICU's
# character classes, OpenSSL's digests), so that a machine without them
# still builds the game. SOCI's PostgreSQL backend is linked when it is
# there too. scripts/setup.sh installs them all.
option(VS_BUILD_SERVICE "Build the score board service when its libraries are found" ON)
set(VS_SERVICE_BUILT OFF)
if(NOT VS_BUILD_SERVICE)
  return()
endif()

pkg_check_modules(HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
pkg_check_modules(ICU QUIET IMPORTED_TARGET icu-uc)
pkg_check_modules(LIBCRYPTO QUIET IMPORTED_TARGET libcrypto)
find_path(VS_SOCI_INCLUDE soci/soci.h)
find_path(VS_SOCI_SQLITE_INCLUDE soci/sqlite3/soci-sqlite3.h)
find_path(VS_BOOST_INCLUDE boost/optional.hpp)
find_library(VS_SOCI_CORE soci_core)
find_library(VS_SOCI_SQLITE soci_sqlite3)
find_library(VS_SOCI_POSTGRESQL soci_postgresql)
find_path(VS_SOCI_POSTGRESQL_INCLUDE soci/postgresql/soci-postgresql.h)
pkg_check_modules(LIBPQ QUIET IMPORTED_TARGET libpq)
set(missing "")
foreach(found HTTPLIB_FOUND ICU_FOUND LIBCRYPTO_FOUND VS_SOCI_INCLUDE VS_SOCI_SQLITE_INCLUDE
              VS_BOOST_INCLUDE VS_SOCI_CORE VS_SOCI_SQLITE)
  if(NOT ${found})
    list(APPEND missing ${found})
  endif()
endforeach()
if(missing)
  message(STATUS "The score board service is not built (not found: ${missing}; scripts/setup.sh installs them)")
  return()
endif()
set(VS_SERVICE_BUILT ON)

file(GLOB VS_SERVICE_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/service/*.cpp")
add_library(voidskimmer_service STATIC ${VS_SERVICE_SOURCES})
target_include_directories(voidskimmer_service PUBLIC ${VS_SOCI_INCLUDE} ${VS_BOOST_INCLUDE})
target_link_libraries(voidskimmer_service
  PUBLIC voidskimmer_core PkgConfig::HTTPLIB ${VS_SOCI_CORE} ${VS_SOCI_SQLITE}
  PRIVATE PkgConfig::ICU PkgConfig::LIBCRYPTO ZLIB::ZLIB Threads::Threads nlohmann_json::nlohmann_json)
if(VS_SOCI_POSTGRESQL AND VS_SOCI_POSTGRESQL_INCLUDE AND LIBPQ_FOUND)
  target_link_libraries(voidskimmer_service PUBLIC ${VS_SOCI_POSTGRESQL} PRIVATE PkgConfig::LIBPQ)
  target_compile_definitions(voidskimmer_service PRIVATE VS_HAVE_POSTGRESQL=1)
  message(STATUS "The score board service speaks SQLite and PostgreSQL")
else()
  message(STATUS "The score board service speaks SQLite (SOCI's PostgreSQL backend not found)")
endif()

add_executable(voidskimmer-scores src/entries/scores_main.cpp)
target_link_libraries(voidskimmer-scores PRIVATE voidskimmer_service)
# Not installed: the game's package stays without the service's libraries.
# SOCI's shared libraries keep the type information of their inner classes
# to themselves, which the sanitizer's check of dynamic types would need.
if(VS_SANITIZE)
  target_compile_options(voidskimmer_service PUBLIC -fno-sanitize=vptr)
endif()
