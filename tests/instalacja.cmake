# Installs the build BUILD under a scratch directory TMP and makes its Debian package there:
# the program goes to bin, the manual page, compressed, to share/man/man1, and the package
# holds both.
file(REMOVE_RECURSE ${TMP})

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${TMP}/root ${CMAKE_COMMAND} --install ${BUILD}
          --prefix /usr
  RESULT_VARIABLE wynik OUTPUT_QUIET)
if(NOT wynik EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${wynik}")
endif()
foreach(plik usr/bin/zgniotek usr/share/man/man1/zgniotek.1.gz)
  if(NOT EXISTS ${TMP}/root/${plik})
    message(FATAL_ERROR "not installed: ${plik}")
  endif()
endforeach()

# The manual page names the menu, the four files and the limits.
execute_process(COMMAND gzip -dc ${TMP}/root/usr/share/man/man1/zgniotek.1.gz
                OUTPUT_VARIABLE strona RESULT_VARIABLE wynik)
foreach(tekst "1. Kompresuj" "2. Dekompresuj" plik_do_kompresji plik_po_kompresji slownik
        plik_po_dekompresji "100 roznych znakow" "999 bajtow")
  string(FIND "${strona}" "${tekst}" gdzie)
  if(gdzie EQUAL -1)
    message(FATAL_ERROR "the manual page does not mention: ${tekst}")
  endif()
endforeach()

execute_process(COMMAND cpack --config ${BUILD}/CPackConfig.cmake -B ${TMP}/pakiet
                RESULT_VARIABLE wynik OUTPUT_QUIET)
file(GLOB pakiet ${TMP}/pakiet/zgniotek_*.deb)
if(NOT wynik EQUAL 0 OR NOT pakiet)
  message(FATAL_ERROR "cpack made no Debian package: ${wynik}")
endif()
execute_process(COMMAND dpkg-deb -c ${pakiet} OUTPUT_VARIABLE zawartosc)
foreach(plik ./usr/bin/zgniotek ./usr/share/man/man1/zgniotek.1.gz)
  string(FIND "${zawartosc}" "${plik}" gdzie)
  if(gdzie EQUAL -1)
    message(FATAL_ERROR "the package does not hold ${plik}:\n${zawartosc}")
  endif()
endforeach()
