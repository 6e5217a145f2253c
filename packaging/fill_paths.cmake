# Fills in the folder of the example scenes (and the version) in a manual page or in
# povvesk-render, and compresses a manual page. Run as a script at build time, and
# included by the install step, which knows the folder an installation really uses:
#   cmake -DIN=FILE.in -DOUT=FILE -DPOVVESK_DATADIR=DIR -DPROJECT_VERSION=V
#         [-DPOVVESK_SAMPLE=FILE] [-DGZIP=gzip] -P fill_paths.cmake
# The sample include file is DIR/sample.inc unless POVVESK_SAMPLE names it (the build
# tree writes it apart from the scenes of the sources). With GZIP, OUT.gz is written
# too, by gzip -9n: no file name or date in its header.
if(NOT POVVESK_SAMPLE)
  set(POVVESK_SAMPLE "${POVVESK_DATADIR}/sample.inc")
endif()
configure_file("${IN}" "${OUT}" @ONLY)
if(GZIP)
  execute_process(COMMAND "${GZIP}" -9nc "${OUT}" OUTPUT_FILE "${OUT}.gz" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${OUT}")
  endif()
endif()
