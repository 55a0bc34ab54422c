# Runs one libFuzzer program for SECONDS seconds over a scratch copy of its corpus. An input counts
# as hung after 30 s of wall time: the live targets' longest inputs take a few CPU seconds under the
# sanitizers, which a loaded two-core machine stretches past 10 s.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(EXISTS ${CORPUS})
  file(GLOB seeds ${CORPUS}/*)
  if(seeds)
    file(COPY ${seeds} DESTINATION ${WORK})
  endif()
endif()
execute_process(COMMAND ${EXE} -max_total_time=${SECONDS} -timeout=30 -rss_limit_mb=2048
                        -print_final_stats=1 -artifact_prefix=${WORK}/ ${WORK}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzzer ${EXE} failed with ${rc}")
endif()
