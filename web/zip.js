// A ZIP archive of stored (uncompressed) files, made in the page for the
// "download all" button: the outputs are small and mostly packed already.
'use strict';

(function () {
  const CRC_TABLE = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    CRC_TABLE[n] = c >>> 0;
  }

  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  // MS-DOS date and time words, local time, two-second steps.
  function dosTime(date) {
    const year = Math.max(1980, date.getFullYear());
    return {
      time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
      date: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
    };
  }

  // `files`: [{name, bytes}] with distinct names. Returns the archive's bytes.
  function zipStored(files, when) {
    const stamp = dosTime(when || new Date());
    const encoder = new TextEncoder();
    const entries = files.map((f) => ({ name: encoder.encode(f.name), bytes: f.bytes, crc: crc32(f.bytes) }));
    let size = 22;
    for (const e of entries) size += 30 + 46 + 2 * e.name.length + e.bytes.length;
    const out = new Uint8Array(size);
    const view = new DataView(out.buffer);
    let at = 0;
    const u16 = (v) => { view.setUint16(at, v, true); at += 2; };
    const u32 = (v) => { view.setUint32(at, v, true); at += 4; };
    const put = (bytes) => { out.set(bytes, at); at += bytes.length; };
    // Version 1.0 to extract, stored, names in UTF-8 (flag bit 11).
    const common = (e) => { u16(10); u16(0x0800); u16(0); u16(stamp.time); u16(stamp.date);
      u32(e.crc); u32(e.bytes.length); u32(e.bytes.length); u16(e.name.length); u16(0); };
    for (const e of entries) {
      e.offset = at;
      u32(0x04034b50);
      common(e);
      put(e.name);
      put(e.bytes);
    }
    const directory = at;
    for (const e of entries) {
      u32(0x02014b50);
      u16(20);  // made by: MS-DOS attributes, version 2.0
      common(e);
      u16(0); u16(0); u16(0); u32(0);  // comment length, disk, internal and external attributes
      u32(e.offset);
      put(e.name);
    }
    const directorySize = at - directory;
    u32(0x06054b50);
    u16(0); u16(0); u16(entries.length); u16(entries.length);
    u32(directorySize); u32(directory); u16(0);
    return out;
  }

  self.qrnZip = { crc32, zipStored };
})();
