@echo off
rem Opens a console in the program's folder, with what to type there.
cd /d "%~dp0"
title Zgniotek
echo Zgniotek: wpisz polecenie i nacisnij Enter.
echo.
echo   zgniotek                menu: klawisz 1 kompresuje plik_do_kompresji.txt,
echo                           klawisz 2 odtwarza tekst z pary plikow
echo   zgniotek --tabela       kazdy znak tekstu, ile razy wystepuje, jego kod
echo   zgniotek --drzewo       drzewo kodu
echo   zgniotek --kroki        budowa kodu runda po rundzie
echo   zgniotek --obraz ^> drzewo.svg   drzewo jako obraz; otworz go: start drzewo.svg
echo   zgniotek --strona ^> kod.html   strona dla przegladarki; otworz ja: start kod.html
echo   zgniotek --sprawdz      czy para plik_po_kompresji.txt i slownik.txt jest cala
echo   zgniotek --help         wszystkie polecenia
echo   notepad plik_do_kompresji.txt   zmien tekst do kompresji
echo   exit                    zamknij to okno
echo.
cmd /k
