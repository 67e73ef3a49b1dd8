// The independent side of the parser comparison, with node-mavlink:
//   node mavlink_stream.mjs make FILE MB   writes a stream of common messages
//                                           (version 2 framing, ids and
//                                           payloads varied, some noise between)
//   node mavlink_stream.mjs parse FILE     splits and checks every frame of FILE,
//                                           prints "frames N cpu_s S"
// Run with NODE_PATH naming the node_modules folder that holds node-mavlink.
import { readFileSync, writeFileSync } from 'fs'
import { createRequire } from 'module'

const require = createRequire(import.meta.url)
const { MavLinkProtocolV2, MavLinkPacketSplitter, MavLinkPacketParser, common, minimal } = require('node-mavlink')

function make(file, megabytes) {
  const protocol = new MavLinkProtocolV2(10, 154)
  const chunks = []
  let size = 0
  let seq = 0
  let n = 0
  let seed = 12345
  const rnd = (span) => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return (seed % span) - span / 2 }
  while (size < megabytes * 1e6) {
    let m
    switch (n++ % 5) {
    case 0: m = new minimal.Heartbeat(); m.type = 26; m.systemStatus = 4; m.mavlinkVersion = 3; break
    case 1: m = new common.Attitude(); m.timeBootMs = n; m.roll = rnd(100) / 100; m.pitch = rnd(100) / 100; m.yaw = rnd(600) / 100; break
    case 2: m = new common.RawImu(); m.xacc = rnd(2000); m.yacc = rnd(2000); m.zacc = 1000 + rnd(50); m.xgyro = rnd(100); break
    case 3: m = new common.ParamValue(); m.paramId = 'PITCH_P'; m.paramValue = rnd(200); m.paramType = 9; m.paramCount = 90; m.paramIndex = n % 90; break
    default: m = new common.SysStatus(); m.voltageBattery = 12000 + rnd(100); m.currentBattery = rnd(50); break
    }
    const frame = protocol.serialize(m, seq++ & 0xff)
    chunks.push(frame)
    size += frame.length
    if (n % 97 === 0) { // line noise between frames
      const noise = Buffer.alloc(7)
      for (let i = 0; i < noise.length; i++) noise[i] = (rnd(256) + 128) & 0xff
      chunks.push(noise)
      size += noise.length
    }
  }
  writeFileSync(file, Buffer.concat(chunks))
  console.log(`bytes ${size} frames ${seq}`)
}

function parse(file) {
  const data = readFileSync(file)
  const splitter = new MavLinkPacketSplitter()
  const parser = new MavLinkPacketParser()
  let frames = 0
  const start = process.cpuUsage()
  splitter.pipe(parser)
  parser.on('data', () => { frames++ })
  parser.on('end', () => {
    const used = process.cpuUsage(start)
    console.log(`frames ${frames} cpu_s ${(used.user + used.system) / 1e6}`)
  })
  // Fed in 4 KiB reads, as a serial port or socket delivers them.
  for (let at = 0; at < data.length; at += 4096)
    splitter.write(data.subarray(at, Math.min(at + 4096, data.length)))
  splitter.end()
}

const [, , what, file, mb] = process.argv
if (what === 'make') make(file, Number(mb || 20))
else if (what === 'parse') parse(file)
else { console.error('usage: mavlink_stream.mjs make FILE MB | parse FILE'); process.exit(2) }
