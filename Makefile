# The commands of the README:
#   make       builds the release build of the program and its icons (what make install copies)
#   make run   builds a release build and starts the application
#   make test  builds a debug build with AddressSanitizer and UBSan and runs every test but
#              the slow ones; make test-slow runs those (label slow: cases of size and time)
#   make install  builds a release build and installs Kimbet (PREFIX, default /usr/local,
#                 and DESTDIR); make uninstall removes what it installed
#   make package  builds a release build and its Debian package (build/release/package/)
# and for CI:
#   make tsan  builds a debug build with ThreadSanitizer and runs the concurrency tests
#   make format-check  fails when the formatters would change a line
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
RELEASE ?= build/release

# Under sudo the build stays the user's: `sudo make install` builds as the user who ran sudo,
# and root only copies what that build made.
ifneq ($(filter-out $(shell id -un),$(SUDO_USER)),)
AS_BUILDER := sudo -u $(SUDO_USER)
endif

.PHONY: build run install uninstall package test test-slow build-debug tsan bootstrap-run \
	bootstrap-test bench bench-report format format-check clean

build: bootstrap-run $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS) --target kimbet kimbet_icons

# What building and running need; the test part adds the tools of the tests and benchmarks.
bootstrap-run:
	@bash scripts/bootstrap run
bootstrap-test:
	@bash scripts/bootstrap test

$(RELEASE)/build.ninja:
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIMBET_TESTS=OFF

run: bootstrap-run $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS) --target kimbet
	./$(RELEASE)/core/src/kimbet

# The program and what the desktop knows it by: its desktop entry, icon and metainfo. The
# install's lists of files and of the folders it made are kept apart, as CPack writes its
# own over CMake's; the folders add up over installs, as a second install makes none. Under
# sudo the lists written are handed to the build's owner.
installed = $(RELEASE)/installed_files.txt $(RELEASE)/installed_folders.txt
install:
	$(AS_BUILDER) $(MAKE) --no-print-directory build JOBS=$(JOBS) RELEASE=$(RELEASE)
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE) --prefix "$(PREFIX)"
	cp $(RELEASE)/install_manifest.txt $(RELEASE)/installed_files.txt
	cat $(RELEASE)/install_folders.txt >>$(RELEASE)/installed_folders.txt
	$(if $(AS_BUILDER),chown --reference=$(RELEASE) $(RELEASE)/install_*.txt $(installed))
uninstall:
	DESTDIR="$(DESTDIR)" cmake -D MANIFEST=$(RELEASE)/installed_files.txt \
		-D FOLDERS=$(RELEASE)/installed_folders.txt -P cmake/uninstall.cmake
	rm -f $(installed)

package: bootstrap-run $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS)
	cd $(RELEASE) && cpack

# The test builds are configured on every run, so that a build folder made before warnings
# became errors there is brought to the same options.
build-debug: bootstrap-test
	cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIMBET_SANITIZE=ON -DKIMBET_WERROR=ON
	cmake --build build/debug -j $(JOBS)

# The cases that exist to show size or time (label slow) run apart, in make test-slow.
test: build-debug
	cd build/debug && ctest --output-on-failure -j $(JOBS) -LE slow
test-slow: build-debug
	cd build/debug && ctest --output-on-failure -j $(JOBS) -L slow

tsan: bootstrap-test
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIMBET_TSAN=ON -DKIMBET_WERROR=ON
	cmake --build build/tsan -j $(JOBS) --target concurrency_tests
	cd build/tsan && ctest --output-on-failure -j $(JOBS) -L concurrency

# The formatters over the C++ and the front end: format-check fails on any line they would
# change (CI runs it), format changes them.
format-check: bootstrap-test
	bash scripts/check-format
format: bootstrap-test
	bash scripts/check-format --fix

bench: bootstrap-test
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIMBET_TESTS=OFF -DKIMBET_BENCHMARKS=ON
	cmake --build build/bench -j $(JOBS)

# One table of every side-by-side job: ours, the peer, their ratio and its goal; then the
# front end's figures in the real application.
bench-report: bench
	bash core/bench/bench_report.sh build/bench
	bash core/bench/frontend.sh build/bench

clean:
	rm -rf build
