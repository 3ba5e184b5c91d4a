# Installs the build BUILD under a scratch directory TMP and makes its Debian package there:
# the program goes to bin, the manual page, compressed, to share/man/man1, the copyright and
# changelog to share/doc/zgniotek, and the package holds them all and, where lintian is
# installed, passes it but for the maintainer's address, for which the project has none.
# WERSJA is the project's version.
file(REMOVE_RECURSE ${TMP})

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${TMP}/root ${CMAKE_COMMAND} --install ${BUILD}
          --prefix /usr
  RESULT_VARIABLE wynik OUTPUT_QUIET)
if(NOT wynik EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${wynik}")
endif()
set(pliki usr/bin/zgniotek usr/share/man/man1/zgniotek.1.gz usr/share/doc/zgniotek/copyright
          usr/share/doc/zgniotek/changelog.gz)
foreach(plik ${pliki})
  if(NOT EXISTS ${TMP}/root/${plik})
    message(FATAL_ERROR "not installed: ${plik}")
  endif()
endforeach()

# The manual page names the menu, the four files and the limits.
execute_process(COMMAND gzip -dc ${TMP}/root/usr/share/man/man1/zgniotek.1.gz
                OUTPUT_VARIABLE strona RESULT_VARIABLE wynik)
foreach(tekst "1. Kompresuj" "2. Dekompresuj" plik_do_kompresji plik_po_kompresji slownik
        plik_po_dekompresji "bajt w bajt" "256 wierszy" "999 bajtów" "\\-\\-tabela" "\\-\\-drzewo" "\"zgniotek ${WERSJA}\"" "\\-\\-help")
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
foreach(plik ${pliki})
  string(FIND "${zawartosc}" "./${plik}" gdzie)
  if(gdzie EQUAL -1)
    message(FATAL_ERROR "the package does not hold ${plik}:\n${zawartosc}")
  endif()
endforeach()

# The changelog's latest entry is this version.
execute_process(COMMAND gzip -dc ${TMP}/root/usr/share/doc/zgniotek/changelog.gz
                OUTPUT_VARIABLE dziennik)
string(FIND "${dziennik}" "zgniotek (${WERSJA})" gdzie)
if(NOT gdzie EQUAL 0)
  message(FATAL_ERROR "the changelog does not start with version ${WERSJA}:\n${dziennik}")
endif()

find_program(LINTIAN lintian)
if(LINTIAN)
  execute_process(
    COMMAND ${LINTIAN} --fail-on error
            --suppress-tags bogus-mail-host,bogus-mail-host-in-debian-changelog ${pakiet}
    RESULT_VARIABLE wynik OUTPUT_VARIABLE uwagi ERROR_VARIABLE uwagi)
  if(NOT wynik EQUAL 0)
    message(FATAL_ERROR "lintian finds errors in the package:\n${uwagi}")
  endif()
else()
  message(STATUS "lintian is not installed: the package is not checked by it")
endif()
