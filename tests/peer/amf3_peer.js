#!/usr/bin/env node
// Runs the independent AMF3 implementation "amf3-ts" beside ours.
//
//   node amf3_peer.js encode   prints "name<TAB>hex<TAB>description" for a fixed set of values
//   node amf3_peer.js decode   reads "name<TAB>hex" lines on stdin and prints
//                              "name<TAB>description" of what amf3-ts reads from each
//
// A description spells a value so that both sides can print it: null, true, false,
// n:<number in shortest exponent form>, s:<JSON string>, d:<epoch milliseconds>, b:<hex bytes>,
// [elements], {"key":value}. For encoded values it says what our reader must make of the
// bytes: an array with named members reads as those members ({...}), and with dense elements
// too as the pair [{...},[...]].
'use strict';

const { AMF3, Stream } = require('amf3-ts');

function describeNumber(x) {
  if (Number.isNaN(x)) return 'n:NaN';
  if (x === Infinity) return 'n:Infinity';
  if (x === -Infinity) return 'n:-Infinity';
  if (Object.is(x, -0)) return 'n:-0e+0';
  return 'n:' + x.toExponential();
}

function describeObjectMembers(obj, keys) {
  return '{' + keys.map((k) => JSON.stringify(k) + ':' + describe(obj[k])).join(',') + '}';
}

function describe(v) {
  if (v === null || v === undefined) return 'null';
  if (typeof v === 'boolean') return v ? 'true' : 'false';
  if (typeof v === 'number') return describeNumber(v);
  if (typeof v === 'string') return 's:' + JSON.stringify(v);
  if (v instanceof Date) return 'd:' + v.getTime();
  if (v instanceof Stream) return 'b:' + Buffer.from(v.data).toString('hex');
  if (Array.isArray(v)) {
    const named = Object.keys(v).filter((k) => !/^(0|[1-9][0-9]*)$/.test(k));
    const dense = [];
    for (let i = 0; i < v.length; i++) dense.push(describe(v[i]));
    const denseText = '[' + dense.join(',') + ']';
    if (named.length === 0) return denseText;
    const namedText = describeObjectMembers(v, named);
    return v.length > 0 ? '[' + namedText + ',' + denseText + ']' : namedText;
  }
  if (typeof v === 'object') return describeObjectMembers(v, Object.keys(v));
  throw new Error('cannot describe ' + typeof v);
}

function bytes(list) {
  const s = new Stream();
  s.data = list.slice();
  return s;
}

// The values whose encodings become the golden vectors. Where amf3-ts departs from AMF3 the
// format holds, and the case is left out:
// - objects with sealed traits: amf3-ts writes a typed object's member names each before its
//   value instead of all in the traits header (and reads sealed members the same way, so it
//   reads our anonymous objects right only when they have at most one member);
// - -0: amf3-ts writes it as the integer 0;
// - an empty byte array inside another value: amf3-ts reads a length of 0 as "the rest";
// - an array with named members followed by string references: amf3-ts peeks at the first
//   name and enters it in its string table twice (ours never writes named array members);
// - xml and xml-doc: amf3-ts has no support for them;
// - externalizable classes: amf3-ts needs a class of its own for each.
// Left out for our own reason: dates with a fraction of a second (ours keeps whole seconds).
function cases() {
  const shared = { x: 1, y: 'why' };
  const sharedDate = new Date(1700000000000);
  const sharedBytes = bytes([1, 2, 3]);
  const list = [];
  const add = (name, value) => list.push([name, value]);

  // Integers at every U29 length boundary and just outside the 29-bit range.
  for (const n of [0, 1, 127, 128, 16383, 16384, 2097151, 2097152, 268435455, 268435456,
                   -1, -128, -268435456, -268435457, 2147483647, -2147483648, 4294967296,
                   9007199254740991]) {
    add('int ' + n, n);
  }
  for (const [name, x] of [['half', 0.5], ['minus half', -0.5], ['tiny', 1.5e-7],
                           ['big', 1e300], ['max', Number.MAX_VALUE],
                           ['denormal', Number.MIN_VALUE], ['nan', NaN],
                           ['infinity', Infinity], ['minus infinity', -Infinity],
                           ['third', 1 / 3]]) {
    add('double ' + name, x);
  }
  add('true', true);
  add('false', false);
  add('null', null);
  add('undefined', undefined);
  add('string empty', '');
  add('string ascii', 'hello');
  add('string chinese', '中文测试');
  add('string quote', 'a"b\\c/\n');
  add('string long', 'x'.repeat(200));
  add('string references', ['abc', 'abc', 'def', 'abc', '']);
  add('array dense', [1, 2, 3]);
  add('array empty', []);
  add('array nulls', [1, null, 'three']);
  add('array nested', [[1], [2, [3, 'four']]]);
  add('array associative', Object.assign([], { a: 1, b: 'bee' }));
  add('array mixed', Object.assign([10, 20], { k: 'v' }));
  add('object empty', {});
  add('object dynamic', { a: 1, b: 'two', c: true });
  add('object nested', { outer: { inner: { leaf: 'x' } } });
  add('object trait references', [{ p: 1 }, { p: 2, q: 'x' }, { q: 'y' }]);
  add('object reference', { first: shared, second: shared });
  add('object chinese keys', { '名字': '值', 'b': [1] });
  add('date epoch', new Date(0));
  add('date next day', new Date(86401000));
  add('date before epoch', new Date(-1000));
  add('date recent', new Date(1700000000000));
  add('date reference', [sharedDate, sharedDate]);
  add('bytes', bytes([0, 1, 127, 128, 255]));
  add('bytes empty', bytes([]));
  add('bytes reference', [sharedBytes, sharedBytes]);
  add('mixed record', {
    id: 7, name: '名', tags: ['a', 'b'], when: new Date(86400000), blob: bytes([9]), none: null,
  });
  return list;
}

function hex(list) {
  return Buffer.from(list).toString('hex');
}

function encode() {
  const out = [];
  for (const [name, value] of cases()) {
    out.push(name + '\t' + hex(AMF3.stringify(value)) + '\t' + describe(value));
  }
  process.stdout.write(out.join('\n') + '\n');
}

function decode() {
  const input = require('fs').readFileSync(0, 'utf8');
  const out = [];
  for (const line of input.split('\n')) {
    if (line === '') continue;
    const [name, text] = line.split('\t');
    let result;
    try {
      result = describe(AMF3.parse(Array.from(Buffer.from(text, 'hex'))));
    } catch (e) {
      result = 'ERROR ' + e.message;
    }
    out.push(name + '\t' + result);
  }
  process.stdout.write(out.join('\n') + '\n');
}

if (process.argv[2] === 'encode') encode();
else if (process.argv[2] === 'decode') decode();
else {
  process.stderr.write('usage: amf3_peer.js encode|decode\n');
  process.exit(2);
}
