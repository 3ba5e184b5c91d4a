# Writes the text file WE to WY with a carriage return before every line feed, as Windows'
# text files have them: cmake -DWE=... -DWY=... -P crlf.cmake
file(READ "${WE}" tekst)
string(REPLACE "\r\n" "\n" tekst "${tekst}")
string(REPLACE "\n" "\r\n" tekst "${tekst}")
file(WRITE "${WY}" "${tekst}")
