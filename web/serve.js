// A small static file server for the built page, on 127.0.0.1 only:
//   node web/serve.js [SITE_DIR] [PORT]
// The browser test starts it the same way, on a free port.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
};

// The path a request names, or null where it is no valid URL path (a bad
// percent escape such as /%ZZ).
function requestPath(request) {
  try {
    return decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  } catch {
    return null;
  }
}

// Serves files below root; anything outside it, or missing, is a 404, and a
// malformed path a 400, after which it goes on serving.
function serve(root, port = 0) {
  const base = path.resolve(root);
  const server = http.createServer((request, response) => {
    const wanted = requestPath(request);
    if (wanted === null) return answer(response, 400, 'bad request\n');
    const file = path.resolve(base, '.' + wanted.replace(/\/$/, '/index.html'));
    if (!file.startsWith(base + path.sep)) return notFound(response);
    fs.readFile(file, (error, body) => {
      if (error) return notFound(response);
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(body);
    });
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

function answer(response, status, text) {
  response.writeHead(status, { 'Content-Type': 'text/plain' });
  response.end(text);
}

function notFound(response) {
  answer(response, 404, 'not found\n');
}

module.exports = { serve };

if (require.main === module) {
  const root = process.argv[2] || path.join(__dirname, '..', 'build-web', 'site');
  serve(root, Number(process.argv[3] || 8000)).then((server) => {
    console.log(`serving ${root} at http://127.0.0.1:${server.address().port}/`);
  });
}
