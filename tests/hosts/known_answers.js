// The hosts' known-answer table for the JavaScript tests: one call a line, fields
// separated by tabs (the function, the wanted output or '!' and the status, the
// arguments); '\xHH' in a field stands for that byte, other characters for their UTF-8.
'use strict';

const fs = require('fs');

// A field's bytes.
function unescape(field) {
  const bytes = [];
  for (let i = 0; i < field.length; i++) {
    if (field[i] === '\\' && field[i + 1] === 'x' && i + 3 < field.length) {
      bytes.push(parseInt(field.substr(i + 2, 2), 16));
      i += 3;
    } else {
      bytes.push(...Buffer.from(field[i], 'utf8'));
    }
  }
  return Buffer.from(bytes);
}

// The table's rows as arrays of fields, comments and blank lines left out.
function readKnownAnswers(file) {
  return fs.readFileSync(file, 'utf8').split('\n')
    .filter((line) => line && !line.startsWith('#')).map((line) => line.split('\t'));
}

module.exports = { unescape, readKnownAnswers };
