# Every library comes from Debian's packages (see scripts/installer.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.81.0 EXACT REQUIRED CONFIG COMPONENTS url)
find_package(nlohmann_json REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(SQLiteCpp REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(tl-expected REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
pkg_check_modules(ZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(POPPLER REQUIRED IMPORTED_TARGET poppler-cpp)
# The author's SVG pictures drawn, in the renderer's child only.
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0 cairo gio-2.0)
find_package(ZLIB REQUIRED)
find_package(pugixml REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# Internationalised host names in service addresses, turned into their ASCII form.
pkg_check_modules(IDN2 REQUIRED IMPORTED_TARGET libidn2)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
# The sound server's client library, for the rhythm capture of what the machine plays.
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
# The account key drawn as a QR code.
pkg_check_modules(QRCODEGEN REQUIRED IMPORTED_TARGET qrcodegencpp)
# The offline speech recogniser of built-in dictation.
pkg_check_modules(SPHINX REQUIRED IMPORTED_TARGET pocketsphinx)
# The window shell, and Xlib for the close helper of the window test.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
if(ZARN_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ZARN_BENCH)
  find_package(benchmark REQUIRED)
endif()
