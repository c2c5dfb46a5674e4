# The benchmark programs of the ratio table (bench/README.md), in the order
# of its rows (bench/ratio-table.sh runs them as listed here): each measures
# our code beside a named peer. bench/ratio-table.sh builds this file alone
# against older code too, so it names only libraries that code has.
find_package(ZLIB REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(simdjson REQUIRED)
find_package(Boost REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)

pontaro_bench(sound_bench SampleConversion_bench.cpp SampleConversionPeers.cpp SampleConversionVectorPeers.cpp
              SampleConversionVectorPeersAVX2.cpp DEPS portable_core_sound PkgConfig::SAMPLERATE)
# The vectorised peer loops; the same loops build at -O2 in SampleConversionPeers.cpp.
set_source_files_properties(SampleConversionVectorPeers.cpp PROPERTIES COMPILE_OPTIONS "-O3")
set_source_files_properties(SampleConversionVectorPeersAVX2.cpp PROPERTIES COMPILE_OPTIONS "-O3;-mavx2")
pontaro_bench(crc_bench NoxCrc_bench.cpp DEPS portable_core_base ZLIB::ZLIB)
pontaro_bench(memory_pool_bench KTAVMemoryPool_bench.cpp DEPS ktav_buffers ktav_manager)
pontaro_bench(memory_pool_fresh_bench KTAVMemoryPoolFresh_bench.cpp DEPS ktav_buffers ktav_manager)
pontaro_bench(pin_queues_bench PinQueues_bench.cpp DEPS ktav_queues ktav_manager Boost::headers)
pontaro_bench(shared_queue_bench CNoxSharedQueue_bench.cpp DEPS portable_core_threads Boost::headers)
pontaro_bench(json_bench json_bench.cpp DEPS portable_core_json nlohmann_json::nlohmann_json simdjson::simdjson)
pontaro_bench(ktav_property_bench KTAVProperty_bench.cpp DEPS ktav_core)
pontaro_bench(nox_dispatch_queue_bench NoxDispatchQueue_bench.cpp DEPS portable_core_threads)
pontaro_bench(counted_objects_bench CountedObjects_bench.cpp DEPS portable_core_objects)
pontaro_bench(cross_module_bench CrossModule_bench.cpp DEPS portable_core_objects portable_core_logging)
pontaro_bench(ktav_unit_pins_bench KTAVUnitPins_bench.cpp DEPS ktav_units Boost::headers)
pontaro_bench(ktav_source_pull_bench KTAVSourcePull_bench.cpp DEPS ktav_units ktav_manager)
