# Profile-guided optimisation of the release build (KORVO_PGO).
#
# The compiler is built twice. A tree of its own, <build>/profile-training,
# builds it with gcov's counters (-fprofile-generate), and
# cmake/profile_training.py runs that counting compiler over a program of the
# bench's varied generator (of a seed the bench does not time) and every .k
# under examples/ and tests/, hello world among them. The release
# tree then compiles its objects by those counts (-fprofile-use) and links
# them as one program (-flto): the paths taken lie straight and together,
# calls the training made hot are inlined across files, the code a small
# compile runs takes fewer pages, and code no run reached is kept small.
# What the compiler writes is the same either way; only its speed differs.
#
# Both trees name a profile by the object's path inside their own tree
# (-fprofile-prefix-path), so the counts of an object of the one serve the
# same object of the other. An object the training never linked has no
# counts and is compiled as without them.
#
# Every object of the release tree depends on a stamp the training writes
# when it ran again, which it does when the counting compiler, the script or
# its program generator changed: a change to any source compiles the release
# tree whole. -DKORVO_PGO=OFF builds it once, without a profile, file by file.
option(KORVO_PGO "Release builds: compile korvo by the counts of a training run of itself" ON)
# "generate" only in the counting tree, which the release tree configures.
set(KORVO_PROFILE_STAGE "" CACHE STRING "Internal: generate in the counting tree of a profiled build")
mark_as_advanced(KORVO_PROFILE_STAGE)

set(KORVO_PROFILE_USE OFF)
if(NOT KORVO_PROFILE_STAGE STREQUAL "generate" AND KORVO_PGO AND CMAKE_BUILD_TYPE STREQUAL "Release"
   AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT KORVO_SANITIZE AND NOT KORVO_FUZZ)
  set(KORVO_PROFILE_USE ON)
endif()
set(korvo_profile_tree ${CMAKE_BINARY_DIR}/profile-training)
set(korvo_profile_paths -fprofile-prefix-path=${CMAKE_BINARY_DIR})

# Called once every target of this folder is made.
function(korvo_profile_targets)
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  if(KORVO_PROFILE_STAGE STREQUAL "generate")
    set(counts ${CMAKE_BINARY_DIR}/counts)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE")
        target_compile_options(${target} PRIVATE -fprofile-generate=${counts} ${korvo_profile_paths})
      endif()
      if(type STREQUAL "EXECUTABLE")
        target_link_options(${target} PRIVATE -fprofile-generate=${counts})
      endif()
    endforeach()
    # main() only starts the compile, whose process ends without exit
    # handlers: uncounted, it writes the counts out before it ends.
    target_compile_options(korvo PRIVATE -fno-profile-generate)
    target_compile_definitions(korvo PRIVATE KORVO_DUMP_COUNTERS)
    return()
  endif()
  if(NOT KORVO_PROFILE_USE)
    return()
  endif()

  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT whole_program LANGUAGES CXX)
  include(ExternalProject)
  set(stamp ${korvo_profile_tree}/counts.stamp)
  ExternalProject_Add(korvo_profile_training
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${korvo_profile_tree}
    STAMP_DIR ${korvo_profile_tree}/steps
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DKORVO_TESTS=OFF -DKORVO_PROFILE_STAGE=generate
               -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
               -DKORVO_HOMEPAGE=${KORVO_HOMEPAGE} -DKORVO_STUB_DIR=${KORVO_STUB_DIR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target korvo korvo_stub_files
          COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/profile_training.py
                  --korvo <BINARY_DIR>/korvo --counts <BINARY_DIR>/counts --stamp ${stamp}
    BUILD_BYPRODUCTS ${stamp}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  # The profile's inlining and value profiling (a copy sized by its
  # commonest length) lay out paths that GCC 12's flow-dependent checks
  # misread, on objects with trailing data; every other build runs them.
  set(unchecked -Wno-array-bounds -Wno-stringop-overflow)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT (type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE") OR target STREQUAL "korvo_profile_training")
      continue()
    endif()
    add_dependencies(${target} korvo_profile_training)
    get_target_property(sources ${target} SOURCES)
    set_property(SOURCE ${sources} APPEND PROPERTY OBJECT_DEPENDS ${stamp})
    # A source the build writes lies in each tree at a path of its own,
    # which the line checksum of each of its functions includes: the counts
    # match them otherwise, and serve as they are.
    foreach(source IN LISTS sources)
      string(FIND "${source}" "${CMAKE_BINARY_DIR}/" at)
      if(at EQUAL 0)
        set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS -Wno-coverage-mismatch)
      endif()
    endforeach()
    # The counting tree's main() differs from this one (it writes the
    # counts out): compiled as without them.
    if(NOT target STREQUAL "korvo")
      target_compile_options(${target} PRIVATE -fprofile-use=${korvo_profile_tree}/counts ${korvo_profile_paths}
                             -Wno-missing-profile ${unchecked})
    endif()
    if(whole_program)
      set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
      # Code is generated at the link: a section for each function (the
      # start-up order places them) and the same checks are the link's.
      if(type STREQUAL "EXECUTABLE")
        target_link_options(${target} PRIVATE -ffunction-sections ${unchecked})
      endif()
    endif()
  endforeach()
endfunction()
