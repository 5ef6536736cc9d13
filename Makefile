# The two commands for a newcomer: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test test-asan bench clean

setup:
	./scripts/setup-deps.sh

configure: setup
	cmake --preset default

build: configure
	cmake --build --preset default -j $(JOBS)

run: build
	./build/bin/cratewise

test: build
	ctest --preset default -j $(JOBS)

test-asan: setup
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	./bench/run-all.sh build-release

clean:
	rm -rf build build-asan build-release build-fuzz
