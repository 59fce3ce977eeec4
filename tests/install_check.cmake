# Installs the build into a fresh folder and checks that every program named in PROGRAMS is in
# its bin folder. Run by CTest: cmake -DBUILD=... -DPREFIX=... -DBINDIR=... -DPROGRAMS=a,b -P.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${PREFIX} failed: ${result}")
endif()
string(REPLACE "," ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  if(NOT EXISTS "${PREFIX}/${BINDIR}/${program}")
    message(FATAL_ERROR "${program} is not installed in ${PREFIX}/${BINDIR}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
